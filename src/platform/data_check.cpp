// data_check.cpp: the data files checked against their SHA-1 digests
#include "platform/data_check.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/sha1.h"
#include "core/utils.h"

// Streams each listed file through SHA-1 in 4096-byte blocks, so memory use does not grow with
// file size, then compares the digest as text, which makes the table's lower case significant.
void verify_data(const Checksum* checksums)
{
    printf("verify_data()\n");
    for (const Checksum* c = checksums; c->file; c++) {
        FILE* file = fopen(c->file, "rb");
        if (!file)
            throw std::runtime_error(std::string("Missing file: ") + c->file);
        sha1_ctx_t ctx;
        sha1_begin(&ctx);
        unsigned char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            sha1_hash(block, n, &ctx);
        // Closed before the comparison, so the throw for a mismatch leaves no file open.
        fclose(file);
        unsigned char digest[20];
        sha1_end(digest, &ctx);
        std::string hex;
        // Two digits per byte keep leading zeros: 10 becomes "0a", so 20 bytes give 40 digits.
        for (unsigned char byte : digest)
            hex += strf("%02x", byte);
        if (hex != c->digest)
            throw std::runtime_error(std::string("Corrupted file: ") + c->file);
    }
}
