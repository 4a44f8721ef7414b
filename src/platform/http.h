// http.h: a minimal blocking HTTP/1.1 client, one request per call, for the
// high-score service
#pragma once

#include <cstddef>
#include <string>

// Split "host" or "host:port" into the name and the port (80 when none is
// given). False when the name is empty or holds a ':', or the port is not a
// decimal number from 1 to 65535.
bool split_host(const std::string& host, std::string& name, int& port);

// the most a reply may hold before the client gives up with "HTTP reply too
// large": a list is a few hundred bytes
const size_t MAX_REPLY_HEADER = 8 * 1024;  // bytes up to and with the blank line
const size_t MAX_REPLY_BODY = 64 * 1024;   // bytes

// One request to host ("host" or "host:port", see split_host; the Host header
// carries it as given) for "/" + path: a GET when body is empty, else a POST
// of body as a URL-encoded form. Returns the body of a 200 reply. Every failure
// throws std::runtime_error with a message for the player ("Can not to connect
// to " + host, "HTTP error (404):  Not Found", ...); the connection is closed
// on every path. Blocks: at most 2 s to connect, then at most 10 s to send the
// request and read the whole reply. Logs the request and the reply's headers
// on stdout. Main thread only (name resolution is not reentrant).
std::string get_page(const std::string& host, const std::string& path, const std::string& body);

// ---- reading a reply: pure functions over the bytes received, which the
// socket code feeds as they arrive; each failure throws runtime_error with the
// message get_page gives ----

// The offset just past the blank line that ends the header block of reply, 0
// while it has not arrived. closed: the server has closed the connection, so
// nothing more comes ("HTTP connection terminated early"). A block longer than
// MAX_REPLY_HEADER is "HTTP reply too large".
size_t header_block_end(const std::string& reply, bool closed);

// Check the status line of the header block that ends at header_end and return
// the announced body length, -1 when unknown. Throws "Invalid HTTP reply",
// "HTTP error (%d): " + the rest of the status line, "chunked encoding not
// supported", or "HTTP reply too large" for a length over MAX_REPLY_BODY.
long long parse_header_block(const std::string& reply, size_t header_end);

// How many bytes to receive next for a body of which `received` bytes have
// arrived, 0 when it is complete (length bytes, or the close when length < 0).
// Throws "HTTP connection terminated early" when closed short of length, and
// "HTTP reply too large" when a body of unknown length passes MAX_REPLY_BODY.
size_t body_bytes_wanted(size_t received, long long length, bool closed);

// the page: body cut to length when one was announced
std::string cut_body(const std::string& body, long long length);

// The page that get_page returns for a server that sends reply and closes.
std::string parse_reply(const std::string& reply);
