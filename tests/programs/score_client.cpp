// score_client.cpp: the game's high-score client code driven from the command
// line, for the service's integration and load tests
//
//   score_client list SERVER                      the five entries as the screen gets them
//   score_client submit SERVER SECRET SCORE NAME  one signed submission
//   score_client submit-file SERVER SECRET FILE   one submission per line "SCORE NAME"
//   score_client watch SERVER STOPFILE            read the list until STOPFILE exists,
//                                                 checking that no read is torn or stale
//
// Results go to standard output; the client's own log goes to standard error.
// Exit status 0 on success, 1 on a failed request or check, 2 on bad usage.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/score_protocol.h"

namespace {

const int WATCH_LIMIT = 120;   // seconds a watcher reads at most
const int MAX_READS = 100000;  // reads a watcher makes at most

FILE* results;

int list(const std::string& server)
{
    int scores[NUM_HIGHSCORES];
    std::string names[NUM_HIGHSCORES];
    parse_highscores(fetch_highscores(server), scores, names);
    for (int j = 0; j < NUM_HIGHSCORES; j++)
        fprintf(results, "%d\t%s\n", scores[j], names[j].c_str());
    return 0;
}

int submit(const std::string& server, const std::string& secret, const std::string& score,
           const std::string& name)
{
    post_highscore(server, secret, name, std::stoi(score));
    fprintf(results, "accepted\n");
    return 0;
}

int submit_file(const std::string& server, const std::string& secret, const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    int sent = 0, failed = 0;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        try {
            post_highscore(server, secret, line.substr(space + 1), std::stoi(line.substr(0, space)));
            sent++;
        } catch (const std::runtime_error& e) {
            fprintf(results, "failed: %s: %s\n", line.c_str(), e.what());
            failed++;
        }
    }
    fprintf(results, "submitted %d failed %d\n", sent, failed);
    return failed == 0 ? 0 : 1;
}

// A list read is whole when every line ends in "\n" and reads as a score
// and a name, best first. Since a player's best only grows, no rank's score
// and no line count may ever go down from one read to the next.
std::string check_read(const std::string& text, int best[NUM_HIGHSCORES], int& lines)
{
    if (!text.empty() && text.back() != '\n')
        return "last line cut";
    int count = 0;
    for (char c : text)
        count += c == '\n';
    if (count > NUM_HIGHSCORES)
        return "more than five lines";
    if (count < lines)
        return "fewer lines than before";
    lines = count;
    int scores[NUM_HIGHSCORES];
    std::string names[NUM_HIGHSCORES];
    parse_highscores(text, scores, names);
    for (int j = 0; j < count; j++) {
        if (names[j].size() < 2 || names[j][0] != ' ')
            return "line without a score and a name";
        if (j > 0 && scores[j] > scores[j - 1])
            return "not best first";
        if (scores[j] < best[j])
            return "a rank went down";
        best[j] = scores[j];
    }
    return "";
}

int watch(const std::string& server, const std::string& stop_file)
{
    int best[NUM_HIGHSCORES] = {0, 0, 0, 0, 0};
    int lines = 0, reads = 0;
    auto start = std::chrono::steady_clock::now();
    while (access(stop_file.c_str(), F_OK) != 0 && reads < MAX_READS &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(WATCH_LIMIT)) {
        std::string text = fetch_highscores(server);
        reads++;
        std::string fault = check_read(text, best, lines);
        if (!fault.empty()) {
            fprintf(results, "bad read %d: %s:\n%s", reads, fault.c_str(), text.c_str());
            return 1;
        }
    }
    fprintf(results, "reads %d\n", reads);
    return 0;
}

int run(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list" && argc == 3)
        return list(argv[2]);
    if (mode == "submit" && argc == 6)
        return submit(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "submit-file" && argc == 5)
        return submit_file(argv[2], argv[3], argv[4]);
    if (mode == "watch" && argc == 4)
        return watch(argv[2], argv[3]);
    fprintf(stderr, "usage: score_client list|submit|submit-file|watch ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // the client logs every request on stdout: move that log to stderr
    results = fdopen(dup(1), "w");
    dup2(2, 1);
    int status;
    try {
        status = run(argc, argv);
    } catch (const std::exception& e) {
        fprintf(results, "error: %s\n", e.what());
        status = 1;
    }
    fclose(results);
    return status;
}
