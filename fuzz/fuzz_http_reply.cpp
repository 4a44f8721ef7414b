// fuzz_http_reply.cpp: an HTTP reply as any server may send it, read whole and
// read as the socket code reads it (header block 64 bytes at a time, then the
// body in the pieces asked for); both readings must agree
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/http.h"

namespace {

const size_t HEADER_READ = 64;  // bytes per read of the header block, as the client reads

std::string whole(const std::string& reply)
{
    try {
        return "page " + parse_reply(reply);
    } catch (const std::runtime_error& e) {
        return std::string("error ") + e.what();
    }
}

// the reply's bytes handed out in reads of the sizes asked for; an empty read is the close
struct Server {
    const std::string& reply;
    size_t sent = 0;
    bool send(std::string& to, size_t len)
    {
        size_t n = std::min(len, reply.size() - sent);
        to.append(reply, sent, n);
        sent += n;
        return n == 0;
    }
};

std::string in_pieces(const std::string& reply)
{
    try {
        Server server{reply};
        std::string received;
        bool closed = false;
        size_t header_end;
        while (!(header_end = header_block_end(received, closed)))
            closed = server.send(received, HEADER_READ);
        long long length = parse_header_block(received, header_end);
        std::string body = received.substr(header_end);
        closed = false;
        while (size_t wanted = body_bytes_wanted(body.size(), length, closed))
            closed = server.send(body, wanted);
        return "page " + cut_body(body, length);
    } catch (const std::runtime_error& e) {
        return std::string("error ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    if (whole(reply) != in_pieces(reply))
        abort();
    return 0;
}
