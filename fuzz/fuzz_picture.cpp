// fuzz_picture.cpp: a picture file, damaged or hostile, through both decoders:
// the same bytes named .png and .jpg
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/picture.h"
#include "scratch_file.h"

namespace {

void decode(const char* name, const uint8_t* data, size_t size)
{
    std::string path = write_scratch_file(name, data, size);
    if (path.empty())
        return;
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
    decode("fuzz.png", data, size);
    decode("fuzz.jpg", data, size);
    return 0;
}
