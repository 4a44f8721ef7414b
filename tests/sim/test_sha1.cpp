// test_sha1.cpp: SHA-1 against the standard's published digests
#include <gtest/gtest.h>

#include <string>

#include "core/sha1.h"
#include "core/utils.h"

namespace {

// Hashes messages with known digests, in one call or in pieces, and compares the results as
// lowercase hex text. sha1_of runs the whole sequence of begin, hash and end on a fresh context,
// so no state passes from one message to the next.
std::string hex(const unsigned char* digest)
{
    std::string text;
    for (int i = 0; i < 20; i++)
        text += strf("%02x", digest[i]);
    return text;
}

// A piece of 0 means the whole message in one call. Otherwise the last piece is cut to what is
// left, and an empty message makes no sha1_hash call at all, going straight from begin to end.
std::string sha1_of(const std::string& message, size_t piece = 0)
{
    sha1_ctx_t ctx;
    sha1_begin(&ctx);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(message.data());
    if (piece == 0)
        sha1_hash(data, message.size(), &ctx);
    else
        for (size_t at = 0; at < message.size(); at += piece)
            sha1_hash(data + at, std::min(piece, message.size() - at), &ctx);
    unsigned char digest[20];
    sha1_end(digest, &ctx);
    return hex(digest);
}

struct Vector {
    std::string message;
    const char* digest;
};

// the published vectors, plus lengths on both sides of the one/two-block padding
const Vector VECTORS[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259"},
    {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
};

}  // namespace

TEST(Sha1, PublishedAndPaddingBoundaryDigests)
{
    // Padding adds at least 9 bytes to a message, so 55 bytes still fill one 64-byte block and 56
    // need a second.
    for (const Vector& v : VECTORS)
        EXPECT_EQ(sha1_of(v.message), v.digest) << "length " << v.message.size();
}

TEST(Sha1, PiecesOfAnySizeGiveTheSameDigest)
{
    // Sizes around the 64-byte block: pieces that leave a block partly filled, fill it exactly or
    // run over into the next.
    for (const Vector& v : VECTORS)
        for (size_t piece : {1, 3, 63, 64, 65})
            EXPECT_EQ(sha1_of(v.message, piece), v.digest)
                << "length " << v.message.size() << " in pieces of " << piece;
}

TEST(Sha1, MillionAs)
{
    // 1000 is 15 blocks and 40 bytes, so most calls start in the middle of a block.
    EXPECT_EQ(sha1_of(std::string(1000000, 'a'), 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}
