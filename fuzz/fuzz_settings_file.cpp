// fuzz_settings_file.cpp: whatever stands where the settings file should be,
// loaded and then saved over: the first byte picks what it is (a file, a link
// to one, a link to nothing, a directory, a FIFO, a loop of links), the second
// pads the file past the size bound in steps of 16 KiB, the rest is its text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings.h"
#include "platform/sound.h"
#include "scratch_file.h"

namespace {

const size_t PAD_STEP = 16 * 1024;  // bytes
const int PAD_STEPS = 8;            // up to twice the bound

enum Form { FILE_ITSELF, LINK_TO_FILE, DANGLING_LINK, DIRECTORY, FIFO, LINK_LOOP, FORMS };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Form form = Form(data[0] % FORMS);
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text.append(PAD_STEP * (data[1] % (PAD_STEPS + 1)), '#');
    // a fresh home directory for each input, inside the scratch one
    std::string stored =
        write_scratch_file("stored.cfg", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (stored.empty())
        return 0;
    std::string home = std::string(scratch::directory) + "/home";
    std::string path = home + "/.vrondel.cfg";
    unlink(path.c_str());
    rmdir(path.c_str());
    unlink((home + "/loop").c_str());
    rmdir(home.c_str());
    if (mkdir(home.c_str(), 0700) != 0)
        return 0;
    setenv("HOME", home.c_str(), 1);
    bool made = true;
    switch (form) {
        case FILE_ITSELF:
            made = rename(stored.c_str(), path.c_str()) == 0;
            break;
        case LINK_TO_FILE:
            made = symlink(stored.c_str(), path.c_str()) == 0;
            break;
        case DANGLING_LINK:
            made = symlink((home + "/missing/x.cfg").c_str(), path.c_str()) == 0;
            break;
        case DIRECTORY:
            made = mkdir(path.c_str(), 0700) == 0;
            break;
        case FIFO:
            made = mkfifo(path.c_str(), 0600) == 0;
            break;
        case LINK_LOOP:
            made = symlink((home + "/loop").c_str(), path.c_str()) == 0 &&
                   symlink(path.c_str(), (home + "/loop").c_str()) == 0;
            break;
        case FORMS:
            break;
    }
    if (!made)
        return 0;
    music_enabled = true;
    load_settings();
    save_settings();
    return 0;
}
