// fuzz_model.cpp: a model and its material library read together, as the game
// reads them: the triangles sorted into the library's materials and the
// glowing ones clustered into lights. The input is the model's text, a NUL,
// then the library's text; the model names the library "fuzz.mtl".
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/model_file.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
    size_t model_size = split ? size_t(split - data) : size;
    size_t library_at = split ? model_size + 1 : size;
    std::string model = write_scratch_file("fuzz.obj", data, model_size);
    std::string library = write_scratch_file("fuzz.mtl", data + library_at, size - library_at);
    if (model.empty() || library.empty())
        return 0;
    // The model names its library relative to the directory it is read in; the
    // fuzzer's own paths are relative to the one it was started in.
    int started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (started_in < 0)
        return 0;
    if (chdir(scratch::directory) == 0) {
        try {
            read_model("fuzz.obj");
        } catch (const std::runtime_error&) {
            // a damaged model or library is refused with its file and line: the sound outcome
        }
    }
    if (fchdir(started_in) != 0)
        abort();
    close(started_in);
    return 0;
}
