// fuzz_mp3.cpp: a sound effect's file, damaged or hostile, decoded whole
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "sound.h"

namespace {

std::string dir, path;

void remove_scratch()
{
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// the decoder reads a file: the input goes to one in a directory of this
// process's own, made once and removed at exit
const std::string& scratch_file()
{
    if (path.empty()) {
        char pattern[] = "/tmp/fuzz_mp3.XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/fuzz.mp3";
        atexit(remove_scratch);
        freopen("/dev/null", "w", stdout);  // the decoder's "loading" lines
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratch_file();
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    Sound sound;
    try {
        load_mpeg(&sound, path.c_str());
    } catch (const std::runtime_error&) {
        // a damaged file is refused with its message: the sound outcome
    }
    return 0;
}
