// http.cpp: a minimal blocking HTTP/1.1 client over IPv4: one GET or form POST
// per call, the body of a 200 reply back, every failure as a runtime error
#include "platform/http.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/utils.h"

namespace {

const int DEFAULT_PORT = 80;
const int MAX_PORT = 65535;
const long long CONNECT_TIMEOUT = 2000;  // milliseconds
// milliseconds from the connection to the last byte of the reply: a server
// that accepts and then never answers must not hold the game for ever
const long long REPLY_TIMEOUT = 10000;
const size_t HEADER_READ = 64;  // bytes per read of the header block
const size_t BODY_READ = 4096;  // bytes per read of the body

// Owns the socket of one request: closed on every way out of get_page,
// the thrown ones included.
struct Connection {
    int fd;
    explicit Connection(int fd_) : fd(fd_) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(fd); }
};

long long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void set_nonblock(int fd, bool nonblock)
{
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, nonblock ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Wait until fd is ready for events (or has an error or hang-up to report,
// which the following call then sees). False when the deadline passes first.
// poll rather than select: select cannot watch a descriptor above FD_SETSIZE.
bool wait_ready(int fd, short events, long long deadline)
{
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        pollfd p = {fd, events, 0};
        int n = poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// The outcome of a connection that was in progress. A refusal usually arrives
// this way even on loopback; asking here reports it as a connection failure
// rather than as a failed write of the request.
bool connect_error(int fd)
{
    int error = 0;
    socklen_t len = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0;
}

int connect_to(const std::string& host)
{
    std::string name;
    int port;
    hostent* entry = split_host(host, name, port) ? gethostbyname(name.c_str()) : nullptr;
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        throw std::runtime_error("Can not to resolve host " + host);

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("Can not to create socket");
    try {
        sockaddr_in addr;
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        memcpy(&addr.sin_addr, entry->h_addr_list[0], sizeof addr.sin_addr);

        set_nonblock(fd, true);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 && errno != EINPROGRESS)
            throw std::runtime_error("Can not to connect to " + host);
        if (!wait_ready(fd, POLLOUT, now_ms() + CONNECT_TIMEOUT) || connect_error(fd))
            throw std::runtime_error("Can not to connect to " + host);
        set_nonblock(fd, false);
    } catch (...) {
        close(fd);
        throw;
    }
    return fd;
}

std::string request_text(const std::string& host, const std::string& path, const std::string& body)
{
    std::string request =
        strf("%s /%s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Linux (%s)\r\nConnection: close\r\n",
             body.empty() ? "GET" : "POST", path.c_str(), host.c_str(), version);
    if (!body.empty())
        request += strf("Content-type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n",
                        int(body.size()));
    return request + "\r\n" + body;
}

void send_all(int fd, const std::string& request, long long deadline)
{
    size_t sent = 0;
    while (sent < request.size()) {
        if (!wait_ready(fd, POLLOUT, deadline))
            throw std::runtime_error("Can not to write HTTP request");
        // MSG_NOSIGNAL: a peer that has closed gives EPIPE, never SIGPIPE;
        // MSG_DONTWAIT keeps a large request within the deadline
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            sent += size_t(n);
        else if (errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("Can not to write HTTP request");
    }
}

// One recv of at most len bytes appended to buf. Returns the number of bytes
// received, 0 when the server has closed the connection.
size_t receive(int fd, std::string& buf, size_t len, long long deadline)
{
    for (;;) {
        if (!wait_ready(fd, POLLIN, deadline))
            throw std::runtime_error("Can not to read HTTP reply");
        size_t old = buf.size();
        buf.resize(old + len);
        ssize_t n = recv(fd, &buf[old], len, 0);
        buf.resize(old + (n > 0 ? size_t(n) : 0));
        if (n >= 0)
            return size_t(n);
        if (errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("Can not to read HTTP reply");
    }
}

void check_status_line(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word.compare(0, 5, "HTTP/") != 0)
        throw std::runtime_error("Invalid HTTP reply");
    int code;
    if (!(in >> code))
        throw std::runtime_error("Invalid HTTP reply");
    if (code != 200) {
        // the rest keeps the space after the code: "HTTP error (404):  Not Found"
        size_t rest = in.eof() ? line.size() : size_t(in.tellg());
        throw std::runtime_error(strf("HTTP error (%d): ", code) + line.substr(rest));
    }
}

// The value of a Content-Length line after its name. A number too large for
// long long counts as the largest one, so that it is refused as too large
// rather than taken as unknown; anything else unreadable leaves length as it was.
void read_length(std::istringstream& in, long long& length)
{
    long long value;
    in >> value;
    if (!in.fail() || value == std::numeric_limits<long long>::max())
        length = value;
}

// Receive the header block: returns the offset just past its blank line.
size_t read_header_block(int fd, std::string& reply, long long deadline)
{
    bool closed = false;
    for (;;) {
        if (size_t end = header_block_end(reply, closed))
            return end;
        closed = receive(fd, reply, HEADER_READ, deadline) == 0;
    }
}

// The body after the header block, framed by body_bytes_wanted and cut_body.
std::string read_body(int fd, const std::string& reply, size_t header_end, long long length,
                      long long deadline)
{
    std::string body = reply.substr(header_end);
    bool closed = false;
    while (size_t wanted = body_bytes_wanted(body.size(), length, closed))
        closed = receive(fd, body, wanted, deadline) == 0;
    return cut_body(body, length);
}

// Header bytes as they may reach a terminal: printable ASCII, tabs and the
// CR LF line ends as they came, every other byte as \xNN, so that an escape
// sequence a server sends is shown, never obeyed.
std::string printable_headers(const std::string& block)
{
    std::string shown;
    for (size_t i = 0; i < block.size(); i++) {
        unsigned char c = block[i];
        if (block.compare(i, 2, "\r\n") == 0) {
            shown += "\r\n";
            i++;
        } else if ((c >= 0x20 && c < 0x7f) || c == '\t') {
            shown += char(c);
        } else {
            shown += strf("\\x%02x", c);
        }
    }
    return shown;
}

}  // namespace

bool split_host(const std::string& host, std::string& name, int& port)
{
    size_t colon = host.rfind(':');
    name = host.substr(0, colon);
    port = DEFAULT_PORT;
    if (name.empty() || name.find(':') != std::string::npos)
        return false;
    if (colon == std::string::npos)
        return true;
    std::string digits = host.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port >= 1 && port <= MAX_PORT;
}

size_t header_block_end(const std::string& reply, bool closed)
{
    size_t match = reply.find("\r\n\r\n");
    if (match != std::string::npos && match + 4 <= MAX_REPLY_HEADER)
        return match + 4;
    if (match != std::string::npos || reply.size() >= MAX_REPLY_HEADER)
        throw std::runtime_error("HTTP reply too large");
    if (closed)
        throw std::runtime_error("HTTP connection terminated early");
    return 0;
}

long long parse_header_block(const std::string& reply, size_t header_end)
{
    long long length = -1;
    size_t offset = 0;
    while (offset < header_end) {
        size_t eol = reply.find("\r\n", offset);
        std::string line = reply.substr(offset, eol - offset);
        if (offset == 0) {
            check_status_line(line);
        } else {
            std::istringstream in(line);
            std::string word;
            in >> word;
            if (word == "Content-length:" || word == "Content-Length:") {
                read_length(in, length);
            } else if (word == "Transfer-encoding:" || word == "Transfer-Encoding:") {
                std::string coding;
                in >> coding;
                if (coding == "chunked")
                    throw std::runtime_error("chunked encoding not supported");
            }
        }
        offset = eol + 2;
    }
    if (length > (long long)MAX_REPLY_BODY)
        throw std::runtime_error("HTTP reply too large");
    return length;
}

size_t body_bytes_wanted(size_t received, long long length, bool closed)
{
    if (length < 0) {
        if (received > MAX_REPLY_BODY)
            throw std::runtime_error("HTTP reply too large");
        return closed ? 0 : BODY_READ;
    }
    if (received >= size_t(length))
        return 0;
    if (closed)
        throw std::runtime_error("HTTP connection terminated early");
    // in pieces, so that what is held never runs ahead of what has arrived
    return std::min(size_t(length) - received, BODY_READ);
}

std::string cut_body(const std::string& body, long long length)
{
    return length < 0 ? body : body.substr(0, size_t(length));
}

std::string parse_reply(const std::string& reply)
{
    size_t header_end = header_block_end(reply, true);
    long long length = parse_header_block(reply, header_end);
    size_t received = reply.size() - header_end;
    body_bytes_wanted(received, length, true);
    return cut_body(reply.substr(header_end), length);
}

std::string get_page(const std::string& host, const std::string& path, const std::string& body)
{
    std::string page;
    {
        Connection conn(connect_to(host));
        long long deadline = now_ms() + REPLY_TIMEOUT;

        std::string request = request_text(host, path, body);
        printf("request: %s\n", request.c_str());
        send_all(conn.fd, request, deadline);

        std::string reply;
        size_t header_end = read_header_block(conn.fd, reply, deadline);
        printf("headers: %s\n", printable_headers(reply.substr(0, header_end)).c_str());
        long long length = parse_header_block(reply, header_end);
        printf("HTTP reply length %d\n", int(length));

        page = read_body(conn.fd, reply, header_end, length, deadline);
    }
    printf("received %d bytes\n", int(page.size()));
    return page;
}
