// fuzz_mtl.cpp: a material library, damaged or hostile, read from memory
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        parse_mtl("fuzz.mtl", reinterpret_cast<const char*>(data), size);
    } catch (const std::runtime_error&) {
        // a damaged file is refused with its message: the sound outcome
    }
    return 0;
}
