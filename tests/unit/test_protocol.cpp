// test_protocol.cpp: the high-score protocol without a screen: the list
// parsing, the URL encoding, the signed form and the service settings
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils.h"
#include "platform/score_protocol.h"

namespace {

// Expected result for one slot of the list. The name keeps what follows the digits, so "1200 Ann"
// gives 1200 and " Ann" with its leading space.
struct Entry {
    int score;
    std::string name;
};

struct ListCase {
    const char* what;
    std::string text;
    std::vector<Entry> entries;  // all five
};

// A slot that no line filled holds score 0 and the name "?". This must stay above LIST_CASES,
// which copies it during initialization in order of definition.
const std::vector<Entry> EMPTY = {{0, "?"}, {0, "?"}, {0, "?"}, {0, "?"}, {0, "?"}};

// A number that is negative or does not fit an int scores 0 but its name survives: 2147483647 is
// kept, while 2147483648 gives 0 and " Over". A line without a leading number keeps its whole text
// as the name, and an empty line still takes up a slot.
const ListCase LIST_CASES[] = {
    {"two lines", "1200 Ann\n900 Bob\n", {{1200, " Ann"}, {900, " Bob"}, {0, "?"}, {0, "?"}, {0, "?"}}},
    {"leading whitespace",
     "  1200 Ann\n\t900 Bob\n",
     {{1200, " Ann"}, {900, " Bob"}, {0, "?"}, {0, "?"}, {0, "?"}}},
    {"seven lines",
     "7 a\n6 b\n5 c\n4 d\n3 e\n2 f\n1 g\n",
     {{7, " a"}, {6, " b"}, {5, " c"}, {4, " d"}, {3, " e"}}},
    {"no final newline", "5 A\n4 B", {{5, " A"}, {4, " B"}, {0, "?"}, {0, "?"}, {0, "?"}}},
    {"empty reply", "", EMPTY},
    {"CR LF lines keep the CR",
     "300 Ann\r\n200 Bob\r\n",
     {{300, " Ann\r"}, {200, " Bob\r"}, {0, "?"}, {0, "?"}, {0, "?"}}},
    {"name right after the digits, or none",
     "12abc\n700\n+7 Plus\n",
     {{12, "abc"}, {700, ""}, {7, " Plus"}, {0, "?"}, {0, "?"}}},
    {"Latin-1 names", "10 J\xe4rvi\n", {{10, " J\xe4rvi"}, {0, "?"}, {0, "?"}, {0, "?"}, {0, "?"}}},
    {"junk lines score 0 and show the whole line",
     "<html>\n\n - x\n",
     {{0, "<html>"}, {0, ""}, {0, " - x"}, {0, "?"}, {0, "?"}}},
    {"negative and oversized numbers score 0",
     "-50 Neg\n99999999999 Big\n2147483648 Over\n2147483647 Max\n",
     {{0, " Neg"}, {0, " Big"}, {0, " Over"}, {2147483647, " Max"}, {0, "?"}}},
    {"a junk line counts as one of the five",
     "oops\n1 a\n2 b\n3 c\n4 d\n5 e\n",
     {{0, "oops"}, {1, " a"}, {2, " b"}, {3, " c"}, {4, " d"}}},
};

TEST(HighscoreList, ParsesTheFirstFiveLines)
{
    for (const ListCase& c : LIST_CASES) {
        SCOPED_TRACE(c.what);
        // garbage from an earlier list must not survive
        int scores[NUM_HIGHSCORES] = {9, 9, 9, 9, 9};
        // The five initializers here and the five entries of each case rely on NUM_HIGHSCORES
        // being 5.
        std::string names[NUM_HIGHSCORES] = {"old", "old", "old", "old", "old"};
        parse_highscores(c.text, scores, names);
        for (int j = 0; j < NUM_HIGHSCORES; j++) {
            EXPECT_EQ(scores[j], c.entries[j].score) << "entry " << j;
            EXPECT_EQ(names[j], c.entries[j].name) << "entry " << j;
        }
    }
}

TEST(HighscoreForm, UrlEncoding)
{
    // Letters and digits pass through and the other bytes here become % and two upper-case hex
    // digits, even - and _. The fields are std::string so that the last case can hold a zero byte:
    // its explicit length of 3 keeps the "b" that a plain literal would lose.
    const struct {
        std::string text, encoded;
    } cases[] = {
        {"Jo Do", "Jo%20Do"},
        {"a-b_c", "a%2Db%5Fc"},
        {"", ""},
        {"\xe4", "%E4"},
        {"AZaz09", "AZaz09"},
        {"Eve\nX", "Eve%0AX"},
        {"100%+&=", "100%25%2B%26%3D"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(url_encode(c.text), c.encoded) << c.text;
}

TEST(HighscoreForm, SignatureIsSha1OfKeyScoreAndRawName)
{
    // digests computed independently of our SHA-1 and of strf
    EXPECT_EQ(highscore_signature("abcdefgh", 1500, "Jo Do"), "3432e69213e1867e48714c9d188fc89f698594b1");
    // Same score and name as the line before, so only the key accounts for the different digest.
    EXPECT_EQ(highscore_signature("tUrn1ng8", 1500, "Jo Do"), "2bf61feb01bc0747e5b0aa3bbaa15f249a014f07");
    EXPECT_EQ(highscore_signature("abcdefgh", 0, ""), "271403c1514fc9bcd43fddecc1d96c24e9e6e71d");
    // The name is hashed as the single byte E4, not as the "%E4" that the form sends.
    EXPECT_EQ(highscore_signature("abcdefgh", 42, "J\xe4rvi"), "6804d839699cb3beda5479882ac6f8e5f5174f45");
    EXPECT_EQ(highscore_signature("abcdefgh", -3, "a-b_c"), "35e21185a724bd5ac63cb96279cb04546ef754a8");
}

TEST(HighscoreForm, FormFields)
{
    // The digests are those of the signature test for the same inputs, which shows that the form
    // signs the raw name although it sends the encoded one.
    EXPECT_EQ(highscore_form("Jo Do", 1500, "abcdefgh"),
              "name=Jo%20Do&score=1500&sign=3432e69213e1867e48714c9d188fc89f698594b1");
    EXPECT_EQ(highscore_form("", 0, "abcdefgh"),
              "name=&score=0&sign=271403c1514fc9bcd43fddecc1d96c24e9e6e71d");
    EXPECT_EQ(highscore_form("J\xe4rvi", 42, "abcdefgh"),
              "name=J%E4rvi&score=42&sign=6804d839699cb3beda5479882ac6f8e5f5174f45");
}

TEST(HighscoreService, UnreachableServerThrowsTheConnectionError)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves the port at 0, which asks the kernel to pick a free one in bind.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    // Reads back the port that was picked. It is in network byte order, hence the ntohs below.
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    close(fd);  // a port where nothing listens
    std::string server = strf("127.0.0.1:%d", ntohs(addr.sin_port));
    std::string expected = "Can not to connect to " + server;

    testing::internal::CaptureStdout();
    try {
        post_highscore(server, "abcdefgh", "Jo Do", 1500);
        // Reached only if nothing was thrown. It records the failure without leaving the test, so
        // the fetch below is still tried.
        ADD_FAILURE() << "post_highscore returned";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    try {
        fetch_highscores(server);
        ADD_FAILURE() << "fetch_highscores returned";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // Ends the capture and drops the text, since only the exceptions matter here.
    testing::internal::GetCapturedStdout();
}

TEST(HighscoreSettings, ServerHostOrHostAndPort)
{
    testing::internal::CaptureStderr();
    // A null pointer selects the default without a warning, unlike the empty string in the loop
    // below.
    EXPECT_EQ(server_setting(nullptr), "127.0.0.1:8642");
    EXPECT_EQ(server_setting("scores.example.org"), "scores.example.org");
    EXPECT_EQ(server_setting("10.1.2.3:8080"), "10.1.2.3:8080");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Each of these falls back to the default: an empty host or port, port 0, a port above 65535,
    // or a second colon.
    for (const char* bad : {"", "host:", "host:0", "host:70000", ":80", "a:b:c"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(server_setting(bad), "127.0.0.1:8642") << bad;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // output begins with the prefix.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("WARNING: ", 0), 0u) << bad;
    }
}

TEST(HighscoreSettings, SecretIsEightPrintableCharactersAndNeverShown)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(secret_setting(nullptr), "tUrn1ng8");
    EXPECT_EQ(secret_setting("Abc!1234"), "Abc!1234");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Apart from the empty, five-character and nine-character values, each is exactly eight bytes
    // long, so its rejection comes from the space, the tab, the DEL or the non-ASCII bytes and not
    // from the length.
    for (const char* bad :
         {"", "short", "ninechars", "has spce", "tab\there", "abcdefg\x7f", "abcdef\xc3\xa4"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(secret_setting(bad), "tUrn1ng8") << bad;
        std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warning.rfind("WARNING: ", 0), 0u) << bad;
        // An empty string is found in any text, so the search below would fail for it whatever the
        // warning says.
        if (*bad) {
            EXPECT_EQ(warning.find(bad), std::string::npos) << "the key was shown";
        }
    }
}

}  // namespace
