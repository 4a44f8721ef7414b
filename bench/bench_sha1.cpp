// bench_sha1.cpp: SHA-1 throughput over a 1 MiB buffer (compare with `sha1sum`)
#include <benchmark/benchmark.h>

#include <vector>

#include "core/sha1.h"

// Hashes one prepared buffer again and again, each pass taking a new context through begin, hash
// and end; filling the buffer stays outside the timed loop.
static void BM_Sha1OneMebibyte(benchmark::State& state)
{
    std::vector<unsigned char> data(1 << 20);
    // The cast keeps the low byte: 7, 138, then 269 - 256 = 13, repeating every 256 bytes.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    unsigned char digest[20];
    for (auto _ : state) {
        sha1_ctx_t ctx;
        sha1_begin(&ctx);
        sha1_hash(data.data(), data.size(), &ctx);
        sha1_end(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha1OneMebibyte);
