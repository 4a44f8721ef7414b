// sha1.h: incremental SHA-1 (FIPS 180), for score signatures and the data-file check
#pragma once

#include <cstdint>

struct sha1_ctx_t {
    uint32_t count[2];  // bytes hashed so far, low word first
    uint32_t hash[5];   // chaining words
    uint32_t wbuf[16];  // the block being filled, bytes in input order
};

// start a digest: zero count, the standard's initial chaining words
void sha1_begin(sha1_ctx_t* ctx);
// append len bytes; pieces of any size give the digest of their concatenation
void sha1_hash(const unsigned char* data, unsigned long len, sha1_ctx_t* ctx);
// pad, compress the last block(s) and write the 20-byte digest; ctx is spent
void sha1_end(unsigned char hval[20], sha1_ctx_t* ctx);
