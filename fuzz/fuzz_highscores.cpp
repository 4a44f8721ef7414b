// fuzz_highscores.cpp: the high-score list as any server may send it
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/score_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int scores[NUM_HIGHSCORES];
    std::string names[NUM_HIGHSCORES];
    parse_highscores(std::string(reinterpret_cast<const char*>(data), size), scores, names);
    // the six-digit read-out cannot show a negative score: the parser must not hand one on
    for (int score : scores)
        if (score < 0)
            abort();
    return 0;
}
