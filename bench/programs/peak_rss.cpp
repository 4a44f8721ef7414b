// peak_rss.cpp: runs a program and writes the most memory it held resident
// (its maximum RSS in KiB, as the kernel counts it) to a file; exits with the
// program's own status, or 128 + the signal that ended it; a TERM or INT sent
// to it is passed on to the program:
//   peak_rss OUTPUT_FILE COMMAND [ARGUMENTS...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

volatile pid_t child = 0;  // read by the signal handler

void pass_on(int signal)
{
    if (child > 0)
        kill(child, signal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: peak_rss OUTPUT_FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    // no SA_RESTART: a signal interrupts wait4, which is then simply called again
    struct sigaction forward = {};
    forward.sa_handler = pass_on;
    sigaction(SIGTERM, &forward, nullptr);
    sigaction(SIGINT, &forward, nullptr);
    child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("wait4");
            return 2;
        }
    }
    FILE* out = fopen(argv[1], "w");
    if (!out || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0) {
        perror(argv[1]);
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
