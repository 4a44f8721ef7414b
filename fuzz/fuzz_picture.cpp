// fuzz_picture.cpp: a picture file, damaged or hostile, through both decoders:
// the same bytes named .png and .jpg
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "gl.h"

namespace {

std::string dir;

void remove_scratch()
{
    unlink((dir + "/fuzz.png").c_str());
    unlink((dir + "/fuzz.jpg").c_str());
    rmdir(dir.c_str());
}

// The decoders read files: the input goes to two names in a directory of this
// process's own, made once and removed at exit.
std::string scratch_file(const char* name)
{
    if (dir.empty()) {
        char pattern[] = "/tmp/fuzz_picture.XXXXXX";
        dir = mkdtemp(pattern);
        atexit(remove_scratch);
        freopen("/dev/null", "w", stdout);  // the decoders' "loading" lines
    }
    return dir + "/" + name;
}

void decode(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    fwrite(data, 1, size, file);
    fclose(file);
    Bitmap bitmap;
    try {
        load_image_file(&bitmap, path.c_str());
    } catch (const std::runtime_error&) {
        // a damaged picture is refused with its message: the sound outcome
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    decode(scratch_file("fuzz.png"), data, size);
    decode(scratch_file("fuzz.jpg"), data, size);
    return 0;
}
