// score_protocol.cpp: the high-score service's list, signature and form, and
// the two requests
#include "platform/score_protocol.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/sha1.h"
#include "core/utils.h"
#include "platform/http.h"

namespace {

// the service that ./play.sh starts on loopback
const char* const DEFAULT_SERVER = "127.0.0.1:8642";
// the key the service uses unless ZINDREL_SECRET gives another one
const char* const DEFAULT_SECRET = "tUrn1ng8";
const size_t SECRET_LENGTH = 8;  // characters

const char* const LIST_PATH = "Zindrel/highscores.txt";
const char* const SUBMIT_PATH = "Zindrel/submit.php";

// A newline is not listed because parse_highscores has already cut the text at each one.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_alnum(unsigned char c)
{
    return is_digit(char(c)) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// one list line into its score and name
void parse_entry(const std::string& line, int& score, std::string& name)
{
    size_t i = 0;
    while (i < line.size() && is_space(line[i]))
        i++;
    bool negative = i < line.size() && line[i] == '-';
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        i++;
    // Marks where the digits should start; if i has not moved past it after the loop, the line
    // holds no number.
    size_t digits = i;
    long long value = 0;
    bool fits = true;
    for (; i < line.size() && is_digit(line[i]); i++) {
        // Once value passes INT_MAX it stops growing, so a long run of digits cannot overflow it.
        // The loop still steps over the remaining digits, so the name starts after the last one:
        // "99999999999 ANN" gives score 0 and name " ANN".
        if (fits)
            value = value * 10 + (line[i] - '0');
        fits = fits && value <= INT_MAX;
    }
    // The cut starts at 0, not at i, so skipped whitespace and a sign stay in the name: "-abc"
    // scores 0 as "-abc".
    if (i == digits) {
        score = 0;
        name = line.substr(0, MAX_NAME);
        return;
    }
    score = fits && !negative ? int(value) : 0;
    // The separating space stays in the name and gets one extra byte, so it does not use up any of
    // the MAX_NAME bytes.
    bool separated = i < line.size() && line[i] == ' ';
    name = line.substr(i, MAX_NAME + (separated ? 1 : 0));
}

}  // namespace

// Both settings are read once, during static initialisation, so later changes to the environment
// have no effect.
const std::string SERVER = server_setting(getenv("ZINDREL_SERVER"));
const std::string SECRET = secret_setting(getenv("ZINDREL_SECRET"));

std::string server_setting(const char* value)
{
    if (!value)
        return DEFAULT_SERVER;
    // Only the verdict of split_host matters here; the value is returned whole, with its port.
    std::string name;
    int port;
    if (split_host(value, name, port))
        return value;
    fprintf(stderr, "WARNING: ZINDREL_SERVER \"%s\" is not a host or host:port; using %s\n", value,
            DEFAULT_SERVER);
    return DEFAULT_SERVER;
}

std::string secret_setting(const char* value)
{
    if (!value)
        return DEFAULT_SECRET;
    std::string secret = value;
    bool valid = secret.size() == SECRET_LENGTH;
    // Bytes above 127 fail whether char is signed (negative, so below the space) or unsigned
    // (above '~').
    for (char c : secret)
        valid = valid && c > ' ' && c <= '~';
    if (valid)
        return secret;
    // the value is a key: never shown, not even when it is wrong
    fprintf(stderr, "WARNING: ZINDREL_SECRET is not 8 printable ASCII characters; using the default key\n");
    return DEFAULT_SECRET;
}

void parse_highscores(const std::string& text, int scores[NUM_HIGHSCORES], std::string names[NUM_HIGHSCORES])
{
    for (int j = 0; j < NUM_HIGHSCORES; j++) {
        scores[j] = 0;
        names[j] = "?";
    }
    size_t offset = 0;
    // An empty line in the middle still uses up an entry, with score 0 and an empty name.
    for (int j = 0; offset < text.size() && j < NUM_HIGHSCORES; j++) {
        size_t end = text.find('\n', offset);
        if (end == std::string::npos)
            end = text.size();
        parse_entry(text.substr(offset, end - offset), scores[j], names[j]);
        offset = end + 1;
    }
}

std::string url_encode(const std::string& text)
{
    std::string encoded;
    // The bytes must be unsigned: a negative char would be widened to an int and print as more
    // than two hex digits.
    for (unsigned char c : text)
        encoded += is_alnum(c) ? std::string(1, char(c)) : strf("%%%02X", c);
    return encoded;
}

std::string highscore_signature(const std::string& secret, int score, const std::string& name)
{
    // the name is appended as bytes, not through "%s", so that it is signed whole
    std::string message = strf("%s %d ", secret.c_str(), score) + name;
    sha1_ctx_t ctx;
    sha1_begin(&ctx);
    sha1_hash(reinterpret_cast<const unsigned char*>(message.data()), message.size(), &ctx);
    unsigned char digest[20];
    sha1_end(digest, &ctx);
    std::string hex;
    for (unsigned char byte : digest)
        hex += strf("%02x", byte);
    return hex;
}

std::string highscore_form(const std::string& name, int score, const std::string& secret)
{
    // The signature covers the raw name, while the name field carries the encoded one: "a b" is
    // signed as it stands but sent as "a%20b".
    return strf("name=%s&score=%d&sign=%s", url_encode(name).c_str(), score,
                highscore_signature(secret, score, name).c_str());
}

std::string fetch_highscores(const std::string& server)
{
    // The empty body makes get_page send a GET.
    return get_page(server, LIST_PATH, "");
}

void post_highscore(const std::string& server, const std::string& secret, const std::string& name, int score)
{
    get_page(server, SUBMIT_PATH, highscore_form(name, score, secret));
}
