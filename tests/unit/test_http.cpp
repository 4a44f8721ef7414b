// test_http.cpp: the HTTP client against scripted faulty peers on loopback
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/utils.h"
#include "platform/http.h"

namespace {

// Runs get_page against a scripted server in the same process. A Peer listens on a loopback port,
// and its thread takes one connection, records the request, sends the reply pieces and ends as the
// case demands. Tables of replies pair each script with the page or the exception text expected,
// and the same tables are fed to parse_reply without a socket. Further tests compare the request
// bytes and the log, and time the connect and reply limits. The test thread may look at the
// recorded request only after joining the peer's thread.
const int PEER_PATIENCE = 15000;  // milliseconds a peer waits for the client, longer than its reply time-out
const int PIECE_PAUSE = 30;       // milliseconds between reply pieces, so that each is a read of its own

// what the peer does once its reply pieces are sent
enum class End {
    CLOSE,  // close normally
    HOLD,   // keep the connection open until the client closes it
    GONE,   // close at once, before reading anything: the request then meets a reset
};

// True for data, but also for a close or an error on the descriptor, so the recv or accept that
// follows has to tell them apart. False on time-out or when poll itself fails.
bool wait_readable(int fd, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// A peer on 127.0.0.1 that accepts one connection, reads the request (header
// block and a Content-Length body), sends its reply pieces and ends as told.
class Peer {
public:
    Peer(std::vector<std::string> pieces, End end) : m_pieces(std::move(pieces)), m_end(end)
    {
        // Listening before the thread starts means host() is valid and a client can connect as
        // soon as the constructor returns; the kernel queues the connection until serve() accepts
        // it.
        m_listener = listening_socket(&m_port, 1);
        m_thread = std::thread([this] { serve(); });
    }
    ~Peer()
    {
        // Joined before the close because serve() may still be polling or accepting on m_listener.
        finish();
        close(m_listener);
    }
    std::string host() const { return strf("127.0.0.1:%d", m_port); }
    // the request as received, once the client call has returned
    const std::string& request()
    {
        // The join is what makes m_request readable here without a lock. With End::HOLD it returns
        // once the client has closed its socket, so calling this while the client still holds the
        // connection would wait out PEER_PATIENCE.
        finish();
        return m_request;
    }

    // The port in addr stays 0, which lets the kernel choose a free one; getsockname reads the
    // choice back, and the caller gets it in host byte order. Static so that the connect tests can
    // have a listener that no thread serves.
    static int listening_socket(int* port, int backlog)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, backlog) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("test peer cannot listen");
        *port = ntohs(addr.sin_port);
        return fd;
    }

private:
    void finish()
    {
        // request() may already have joined the thread, and joining again from the destructor
        // would throw.
        if (m_thread.joinable())
            m_thread.join();
    }

    void serve()
    {
        // Bounded, so a client that never connects delays the destructor's join by 15 seconds
        // instead of forever.
        if (!wait_readable(m_listener, PEER_PATIENCE))
            return;
        int fd = accept(m_listener, nullptr, nullptr);
        if (m_end == End::GONE) {
            close(fd);
            return;
        }
        // The whole request is read before any reply: closing a socket with unread input sends a
        // reset, which could cost the client the reply it has not read yet.
        read_request(fd);
        for (const std::string& piece : m_pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PIECE_PAUSE));
            // A client that rejects the reply hangs up early. MSG_NOSIGNAL turns the resulting
            // SIGPIPE, which would end the test process, into an error return that is ignored
            // here.
            send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        }
        if (m_end == End::HOLD) {
            char byte;
            // Discards whatever else arrives; recv returns 0 when the client closes, which ends
            // the loop.
            while (wait_readable(fd, PEER_PATIENCE) && recv(fd, &byte, 1, 0) > 0) {
            }
        }
        close(fd);
    }

    void read_request(int fd)
    {
        char buf[4096];
        // Stands for an unknown length: any size is below it, so the loop keeps reading until the
        // blank line is found.
        size_t need = std::string::npos;
        while (m_request.size() < need && wait_readable(fd, PEER_PATIENCE)) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            m_request.append(buf, size_t(n));
            size_t end = m_request.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Only a Content-Length ahead of the blank line counts, and npos fails the
                // comparison, leaving a body of 0. The 16 skips the header's name, colon and
                // space. With the blank line found at 150 and a length of 25, need is 150 + 4 + 25
                // = 179.
                size_t at = m_request.find("Content-Length: ");
                need = end + 4 + (at < end ? std::stoul(m_request.substr(at + 16)) : 0);
            }
        }
    }

    std::vector<std::string> m_pieces;
    End m_end;
    int m_listener;
    int m_port;
    // Written by the peer's thread alone, and read by the test after the join.
    std::string m_request;
    std::thread m_thread;
};

// The listing includes the descriptor opendir itself uses. The kernel hands out the lowest free
// number, so that entry is the same in two listings unless something opened in between was left
// open.
std::set<std::string> open_descriptors()
{
    std::set<std::string> fds;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir))
        fds.insert(entry->d_name);
    closedir(dir);
    return fds;
}

// An empty body makes get_page send a GET. The text returned when nothing is thrown matches none
// of the expected messages, so a missing exception fails the comparison. Exceptions of other types
// pass through to the test.
std::string error_of(const std::string& host, const std::string& body = "")
{
    try {
        get_page(host, "Zindrel/highscores.txt", body);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// one scripted reply and what get_page must make of it
struct ReplyCase {
    const char* what;
    std::vector<std::string> pieces;  // sent one after the other
    End end;
    std::string outcome;  // the page returned, or the message thrown
};

// These four are defined ahead of the case tables, which copy them while being initialised in
// order of definition.
const std::string PADDING(300, 'p');
const std::string FULL_BODY(MAX_REPLY_BODY, 'b');
// The status line (17 bytes), "X-Padding: " (11) and the closing line ends (4) make 32. So
// substr(32) gives a header block of exactly MAX_REPLY_HEADER bytes, and substr(31) one byte more.
const std::string OVER_HEADER(MAX_REPLY_HEADER, 'h');
// Sixteen times the body cap, so the client has to give up while much of it is still unsent.
const std::string STREAM(16 * MAX_REPLY_BODY, 's');

// clang-format off
const ReplyCase PAGE_CASES[] = {
    {"length zero under HTTP/1.1",
     {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, End::HOLD, ""},
    {"length zero under HTTP/1.0",
     {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, End::HOLD, ""},
    {"header and body in one 64-byte read",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, End::HOLD, "hello"},
    {"no length: read to the close",
     {"HTTP/1.1 200 OK\r\nServer: t\r\n\r\n", "part one,", " part two"}, End::CLOSE, "part one, part two"},
    {"lower-case content-length is ignored",
     {"HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabcdef"}, End::CLOSE, "abcdef"},
    {"Content-length spelling",
     {"HTTP/1.1 200 OK\r\nContent-length: 3\r\n\r\nxyz"}, End::HOLD, "xyz"},
    {"a later length overrides",
     {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nContent-Length: 3\r\n\r\nxyz"}, End::HOLD, "xyz"},
    {"an unreadable length is unknown",
     {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nrest"}, End::CLOSE, "rest"},
    {"a body longer than announced is cut",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcd"}, End::HOLD, "ab"},
    {"blank line split across reads",
     {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r", "\nbody"}, End::HOLD, "body"},
    {"header block of many reads",
     {"HTTP/1.1 200 OK\r\nX-Padding: " + PADDING + "\r\nContent-Length: 10\r\n\r\n01234", "56789"},
     End::HOLD, "0123456789"},
    {"other transfer codings are ignored",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nzz"}, End::CLOSE, "zz"},
    {"the largest body without a length",
     {"HTTP/1.1 200 OK\r\n\r\n", FULL_BODY}, End::CLOSE, FULL_BODY},
    {"the largest announced body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n", FULL_BODY}, End::HOLD, FULL_BODY},
    {"the longest header block",
     {"HTTP/1.1 200 OK\r\nX-Padding: " + OVER_HEADER.substr(32) + "\r\n\r\nbody"}, End::CLOSE, "body"},
    {"a huge length overridden by a later one",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nContent-Length: 2\r\n\r\nok"}, End::HOLD, "ok"},
};

// HOLD where a client that read on would wait for its time-out instead of failing at once
const ReplyCase ERROR_CASES[] = {
    {"closed within the header block",
     {"HTTP/1.1 200 OK\r\nContent-Le"}, End::CLOSE, "HTTP connection terminated early"},
    {"closed without an answer",
     {}, End::CLOSE, "HTTP connection terminated early"},
    {"closed before the announced length",
     {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, End::CLOSE, "HTTP connection terminated early"},
    {"status line without HTTP/",
     {"HTCPCP/1.0 200 OK\r\n\r\n"}, End::HOLD, "Invalid HTTP reply"},
    {"status code not a number",
     {"HTTP/1.1 OK\r\n\r\n"}, End::HOLD, "Invalid HTTP reply"},
    {"404",
     {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, End::HOLD, "HTTP error (404):  Not Found"},
    {"500",
     {"HTTP/1.1 500 Internal Server Error\r\n\r\n"}, End::HOLD, "HTTP error (500):  Internal Server Error"},
    {"status without reason",
     {"HTTP/1.1 302\r\nLocation: /x\r\n\r\n"}, End::HOLD, "HTTP error (302): "},
    // only 200 is a page: another success code from a proxy is no accepted score
    {"201",
     {"HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nok\n"}, End::HOLD, "HTTP error (201):  Created"},
    {"204",
     {"HTTP/1.1 204 No Content\r\n\r\n"}, End::HOLD, "HTTP error (204):  No Content"},
    {"chunked",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"}, End::HOLD,
     "chunked encoding not supported"},
    {"chunked, other spelling",
     {"HTTP/1.1 200 OK\r\nTransfer-encoding: chunked\r\n\r\n"}, End::HOLD, "chunked encoding not supported"},
    {"streamed without a length past the cap",
     {"HTTP/1.1 200 OK\r\n\r\n", STREAM}, End::HOLD, "HTTP reply too large"},
    {"one byte over the cap, then the close",
     {"HTTP/1.1 200 OK\r\n\r\n", FULL_BODY + "b"}, End::CLOSE, "HTTP reply too large"},
    {"announced one byte over the cap",
     {"HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n"}, End::HOLD, "HTTP reply too large"},
    {"announced 2^31",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n"}, End::HOLD, "HTTP reply too large"},
    {"announced a 23-digit length",
     {"HTTP/1.1 200 OK\r\nContent-Length: 12345678901234567890123\r\n\r\n"}, End::HOLD,
     "HTTP reply too large"},
    {"a header block that never ends",
     {"HTTP/1.1 200 OK\r\nX-Padding: ", STREAM}, End::HOLD, "HTTP reply too large"},
    {"a header block one byte over its bound",
     {"HTTP/1.1 200 OK\r\nX-Padding: " + OVER_HEADER.substr(31) + "\r\n\r\n"}, End::HOLD,
     "HTTP reply too large"},
};
// clang-format on

TEST(HttpReply, PagesAreReturnedAndTheSocketClosed)
{
    for (const ReplyCase& c : PAGE_CASES) {
        SCOPED_TRACE(c.what);
        // Taken before the peer exists and compared after the inner scope has destroyed it, so the
        // peer's own sockets cancel out and a difference points to the client.
        std::set<std::string> before = open_descriptors();
        {
            Peer peer(c.pieces, c.end);
            std::string page;
            // For cases that expect an empty page, a throw would leave page empty too; only this
            // check tells the two apart.
            EXPECT_NO_THROW(page = get_page(peer.host(), "Zindrel/highscores.txt", ""));
            EXPECT_EQ(page, c.outcome);
        }
        EXPECT_EQ(open_descriptors(), before);
    }
}

TEST(HttpReply, FailuresThrowTheirMessageAndCloseTheSocket)
{
    for (const ReplyCase& c : ERROR_CASES) {
        SCOPED_TRACE(c.what);
        std::set<std::string> before = open_descriptors();
        {
            Peer peer(c.pieces, c.end);
            // The client's socket has to be closed on the way out of the exception, which the
            // comparison below verifies.
            EXPECT_EQ(error_of(peer.host()), c.outcome);
        }
        EXPECT_EQ(open_descriptors(), before);
    }
}

// the reply read from its bytes alone, as if the server sent it all and closed
template <size_t N>
void expect_parsed_alike(const ReplyCase (&cases)[N])
{
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Piece boundaries and the End value are dropped here, so a case's outcome may depend only
        // on the bytes sent.
        std::string reply;
        for (const std::string& piece : c.pieces)
            reply += piece;
        std::string outcome;
        try {
            // Page and message land in the same variable, which lets one loop serve both tables.
            outcome = parse_reply(reply);
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

// Holds parse_reply to the same expectations as the socket path, so a change to how either treats
// a reply shows up as a difference.
TEST(HttpReply, WholeRepliesParseAsTheSocketReadsThem)
{
    expect_parsed_alike(PAGE_CASES);
    expect_parsed_alike(ERROR_CASES);
}

TEST(HttpRequest, GetHasNoBodyHeaders)
{
    Peer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, End::HOLD);
    // The page is of no interest here; the call has to return, with its socket closed, before the
    // peer's thread can finish.
    get_page(peer.host(), "Zindrel/highscores.txt", "");
    EXPECT_EQ(peer.request(), "GET /Zindrel/highscores.txt HTTP/1.1\r\nHost: " + peer.host() +
                                  "\r\nUser-Agent: Linux (" + version + ")\r\nConnection: close\r\n\r\n");
}

TEST(HttpRequest, PostCarriesTheFormAndItsLength)
{
    const std::string form = "name=Jo%20Do&score=1500&x";
    // Ties the form to the literal 25 in the expected request below: 12 bytes of name, 11 of score
    // and 2 for "&x".
    ASSERT_EQ(form.size(), 25u);
    Peer peer({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok\n"}, End::HOLD);
    testing::internal::CaptureStdout();
    std::string page = get_page(peer.host(), "Zindrel/submit.php", form);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(page, "ok\n");
    std::string request = "POST /Zindrel/submit.php HTTP/1.1\r\nHost: " + peer.host() +
                          "\r\nUser-Agent: Linux (" + version + ")\r\nConnection: close\r\n" +
                          "Content-type: application/x-www-form-urlencoded\r\nContent-Length: 25\r\n\r\n" +
                          form;
    EXPECT_EQ(peer.request(), request);
    // The header block is logged with its own blank line and one more line end; of the body only
    // the length appears.
    EXPECT_EQ(log, "request: " + request + "\nheaders: HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n\n" +
                       "HTTP reply length 3\nreceived 3 bytes\n");
}

// A lone CR or LF inside a line is escaped like the other control bytes, while the CR LF pair that
// ends a line is kept. Tab and printable ASCII pass unchanged, and the bytes from 0x7f up that are
// tried here come out as lower-case hex.
TEST(HttpReply, HeaderBytesThatATerminalWouldObeyAreLoggedAsEscapes)
{
    // header line as sent, as logged
    const struct {
        // std::string and not a char pointer, because one line contains a NUL; its explicit length
        // of 10 keeps the bytes after it.
        std::string sent, logged;
    } lines[] = {
        {"X-Title: \x1b]0;owned\x07", "X-Title: \\x1b]0;owned\\x07"},
        {"X-Clear: \x1b[2J\x1b[H", "X-Clear: \\x1b[2J\\x1b[H"},
        {"X-Over: real\rfake", "X-Over: real\\x0dfake"},
        {"X-Feed: one\ntwo", "X-Feed: one\\x0atwo"},
        {std::string("X-Nul: a\0b", 10), "X-Nul: a\\x00b"},
        {"X-High: \x7f\x9b\xc3\xa9", "X-High: \\x7f\\x9b\\xc3\\xa9"},
        {"X-Tab:\tkept ~ as is", "X-Tab:\tkept ~ as is"},
    };
    std::string sent = "HTTP/1.1 200 OK\r\n", logged = sent;
    for (const auto& line : lines) {
        sent += line.sent + "\r\n";
        logged += line.logged + "\r\n";
    }
    // The length follows the odd lines, so getting "ok" back also shows that none of them ended
    // the header block or hid a later header.
    Peer peer({sent + "Content-Length: 2\r\n\r\nok"}, End::HOLD);
    testing::internal::CaptureStdout();
    std::string page = get_page(peer.host(), "Zindrel/highscores.txt", "");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(page, "ok");
    // Searched for, not compared whole, since the log starts with the request.
    EXPECT_NE(log.find("\nheaders: " + logged + "Content-Length: 2\r\n\r\n\nHTTP reply length 2\n"),
              std::string::npos)
        << log;
}

TEST(HttpConnect, UnresolvableHostAndBadPort)
{
    // a label over 63 bytes fails in the resolver itself, with or without a network
    std::string host = std::string(70, 'x') + ".invalid";
    EXPECT_EQ(error_of(host), "Can not to resolve host " + host);
    // The port is above 65535, and the client reports that with the same message as a name it
    // cannot resolve.
    EXPECT_EQ(error_of("127.0.0.1:99999"), "Can not to resolve host 127.0.0.1:99999");
}

TEST(HttpConnect, RefusedConnection)
{
    int port;
    // Opening a real listener first is how the test learns a port number that was free a moment
    // ago.
    int fd = Peer::listening_socket(&port, 1);
    close(fd);  // nothing listens there any more
    std::string error = error_of(strf("127.0.0.1:%d", port));
    EXPECT_EQ(error, strf("Can not to connect to 127.0.0.1:%d", port));
}

TEST(HttpConnect, NoAnswerWithinTwoSeconds)
{
    // a listener whose accept queue is full drops further connection attempts
    int port;
    // A backlog of 0 keeps the queue as short as the kernel allows, and nothing here calls accept,
    // so it stays full once filled.
    int listener = Peer::listening_socket(&port, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fillers;
    for (int i = 0; i < 8; i++) {
        // Non-blocking, because a filler that finds the queue full would otherwise hang in connect
        // itself. Results are ignored: some attempts complete and the rest stay pending, and all
        // are held open until the measured call is over.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(strf("127.0.0.1:%d", port)), strf("Can not to connect to 127.0.0.1:%d", port));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refused connection gives the same message, so only the elapsed time shows that the client
    // waited. The bound sits a little under two seconds to allow for timer rounding.
    EXPECT_GE(waited, 1.9);
    for (int fd : fillers)
        close(fd);
    close(listener);
}

TEST(HttpSend, PeerClosingWhileWeSendIsAWriteErrorNotASignal)
{
    Peer peer({}, End::GONE);
    // far more than the socket buffers hold, so the reset meets the request half sent
    std::string body(16 << 20, 'a');
    testing::internal::CaptureStdout();  // the request log would hold the whole body
    // 16 << 20 is 16,777,216 bytes. An unhandled SIGPIPE would end the whole test program, so
    // reaching the check below is part of the result.
    std::string error = error_of(peer.host(), body);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "Can not to write HTTP request");
}

TEST(HttpReceive, PeerThatNeverAnswersEndsAtTheReplyTimeout)
{
    // The peer reads the request and then stays silent. Its patience has to outlast the client's
    // limit; if the peer closed first, the error would be the one for an early close.
    Peer peer({}, End::HOLD);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(peer.host()), "Can not to read HTTP reply");
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 9.5);
}

TEST(HttpHost, SplitHostAndPort)
{
    struct Case {
        const char* host;
        bool valid;
        const char* name;
        int port;
    };
    // Without a colon the port is 80; with one, it has to be all digits from 1 to 65535 after a
    // non-empty name. "::1" is refused, having more than one colon.
    const Case cases[] = {
        {"scores.example.org", true, "scores.example.org", 80},
        {"127.0.0.1:8642", true, "127.0.0.1", 8642},
        {"h:1", true, "h", 1},
        {"h:65535", true, "h", 65535},
        {"h:0", false, "", 0},
        {"h:65536", false, "", 0},
        {"h:", false, "", 0},
        {":80", false, "", 0},
        {"", false, "", 0},
        {"h:8a", false, "", 0},
        {"::1", false, "", 0},
        {nullptr, false, nullptr, 0},
    };
    // The end mark is a null host, so the empty string in the table is a case of its own and does
    // not stop the loop.
    for (const Case* c = cases; c->host; c++) {
        SCOPED_TRACE(c->host);
        std::string name;
        int port;
        // An ASSERT, because port starts uninitialised: a wrong verdict ends the test before the
        // values are compared.
        ASSERT_EQ(split_host(c->host, name, port), c->valid);
        if (c->valid) {
            EXPECT_EQ(name, c->name);
            EXPECT_EQ(port, c->port);
        }
    }
}

}  // namespace
