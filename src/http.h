// http.h: a minimal blocking HTTP/1.1 client, one request per call, for the
// high-score service
#pragma once

#include <string>

// Split "host" or "host:port" into the name and the port (80 when none is
// given). False when the name is empty or holds a ':', or the port is not a
// decimal number from 1 to 65535.
bool split_host(const std::string& host, std::string& name, int& port);

// One request to host ("host" or "host:port", see split_host; the Host header
// carries it as given) for "/" + path: a GET when body is empty, else a POST
// of body as a URL-encoded form. Returns the body of a 200 reply. Every failure
// throws std::runtime_error with a message for the player ("Can not to connect
// to " + host, "HTTP error (404):  Not Found", ...); the connection is closed
// on every path. Blocks: at most 2 s to connect, then at most 10 s to send the
// request and read the whole reply. Logs the request and the reply's headers
// on stdout. Main thread only (name resolution is not reentrant).
std::string get_page(const std::string& host, const std::string& path, const std::string& body);
