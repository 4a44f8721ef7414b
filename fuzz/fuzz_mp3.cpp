// fuzz_mp3.cpp: a sound effect's file, damaged or hostile, decoded whole
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/sound.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = write_scratch_file("fuzz.mp3", data, size);
    if (path.empty())
        return 0;
    Sound sound;
    try {
        load_mpeg(&sound, path.c_str());
    } catch (const std::runtime_error&) {
        // a damaged file is refused with its message: the sound outcome
    }
    return 0;
}
