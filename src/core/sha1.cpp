// sha1.cpp: SHA-1 as the standard defines it, fed in pieces of any size
#include "core/sha1.h"

#include <cstring>

namespace {

const uint32_t INITIAL_HASH[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
const unsigned BLOCK_SIZE = 64;  // bytes

// n must stay within 1 to 31, since a shift by 32 is undefined; the callers pass 1, 5 and 30.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t load_be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// 80 rounds over one 64-byte block, read big-endian
void sha1_compile_block(uint32_t hash[5], const unsigned char* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; i++)
        w[i] = load_be32(block + 4 * i);
    for (int i = 16; i < 80; i++)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
    // t takes the old a and e, and the shifts run from e up to a, so each word is read before it
    // is overwritten.
    auto round = [&](int i, uint32_t f, uint32_t k) {
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    };
    // The choice function: each bit of b picks the bit of c when set, that of d when clear.
    for (int i = 0; i < 20; i++)
        round(i, d ^ (b & (c ^ d)), 0x5a827999);
    for (int i = 20; i < 40; i++)
        round(i, b ^ c ^ d, 0x6ed9eba1);
    // The majority function: a bit is set when at least two of b, c and d have it.
    for (int i = 40; i < 60; i++)
        round(i, (b & c) | (d & (b | c)), 0x8f1bbcdc);
    for (int i = 60; i < 80; i++)
        round(i, b ^ c ^ d, 0xca62c1d6);

    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
}

void sha1_compile(sha1_ctx_t* ctx)
{
    sha1_compile_block(ctx->hash, reinterpret_cast<const unsigned char*>(ctx->wbuf));
}

unsigned char* block_bytes(sha1_ctx_t* ctx) { return reinterpret_cast<unsigned char*>(ctx->wbuf); }

}  // namespace

void sha1_begin(sha1_ctx_t* ctx)
{
    ctx->count[0] = ctx->count[1] = 0;
    memcpy(ctx->hash, INITIAL_HASH, sizeof ctx->hash);
}

void sha1_hash(const unsigned char* data, unsigned long len, sha1_ctx_t* ctx)
{
    unsigned used = ctx->count[0] & (BLOCK_SIZE - 1);
    uint32_t low = ctx->count[0];
    ctx->count[0] += uint32_t(len);
    // The low word wrapped if it came out smaller than before, which carries one into the high
    // word.
    ctx->count[1] += uint32_t(uint64_t(len) >> 32) + (ctx->count[0] < low ? 1 : 0);

    // With 10 bytes held and 100 arriving, 54 fill the block, it is compressed, and the other 46
    // wait in wbuf.
    if (used) {
        unsigned fill = BLOCK_SIZE - used;
        if (len < fill) {
            memcpy(block_bytes(ctx) + used, data, len);
            return;
        }
        memcpy(block_bytes(ctx) + used, data, fill);
        sha1_compile(ctx);
        data += fill;
        len -= fill;
    }
    // whole blocks straight from the caller's buffer: no copy on the fast path
    for (; len >= BLOCK_SIZE; data += BLOCK_SIZE, len -= BLOCK_SIZE)
        sha1_compile_block(ctx->hash, data);
    // Under 64 bytes remain; they go to the block's start, where the next call finds their number
    // as count modulo 64.
    memcpy(block_bytes(ctx), data, len);
}

void sha1_end(unsigned char hval[20], sha1_ctx_t* ctx)
{
    unsigned used = ctx->count[0] & (BLOCK_SIZE - 1);
    uint64_t bits = ((uint64_t(ctx->count[1]) << 32) | ctx->count[0]) << 3;
    unsigned char* buf = block_bytes(ctx);

    buf[used++] = 0x80;
    // The last 8 bytes hold the length. A 55-byte message still fits one block with its 0x80; 56
    // bytes need a second.
    if (used > BLOCK_SIZE - 8) {
        memset(buf + used, 0, BLOCK_SIZE - used);
        sha1_compile(ctx);
        used = 0;
    }
    memset(buf + used, 0, BLOCK_SIZE - 8 - used);
    for (int i = 0; i < 8; i++)
        buf[BLOCK_SIZE - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    sha1_compile(ctx);

    // Big-endian whatever the host: byte 5 is hash[1] shifted right by 16.
    for (int i = 0; i < 20; i++)
        hval[i] = static_cast<unsigned char>(ctx->hash[i >> 2] >> (8 * (3 - (i & 3))));
}
