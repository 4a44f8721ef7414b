// main.cpp: entry: options, data check, start-up in its fixed order, and the
// one place where fatal errors end the program
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "core/utils.h"
#include "platform/data_check.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "render/gl.h"
#include "screens/menus.h"
#include "screens/play.h"
#include "screens/startup.h"

namespace {

const char* const DATA_DIRECTORY = "/home/user/MyDocs/Zindrel";
const char* const INSTALLED_DATA_DIRECTORY = ZINDREL_INSTALLED_DATA;  // set by the build

// A package build checks every data file it installs; a development build
// checks none.
const Checksum checksums[] = {
#ifdef ZINDREL_DATA_DIGESTS
#include "data_digests.inc"
#endif
    {nullptr, nullptr},
};

void read_options(int argc, char** argv)
{
    // "-noshaders" is accepted and changes nothing: the renderer has no
    // shader path to switch off. Other words are ignored as well.
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "-window") == 0)
            fullscreen = false;
}

// The handheld's directory first. Where that leaves us without the font (a
// desktop, started from anywhere), the installed copy; a directory of our own
// data, such as the source tree's data/, is kept. Failures are ignored: files
// are then looked up where we were started, and the font's error says so.
void enter_data_directory()
{
    if (chdir(DATA_DIRECTORY) != 0) {
    }
    if (access(FONT_FILE, F_OK) != 0 && chdir(INSTALLED_DATA_DIRECTORY) != 0) {
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        keep_renderer_memory();
        read_options(argc, argv);
        enter_data_directory();
        printf("Zindrel (version %s)\n", version);
        verify_data(checksums);
        load_settings();
        srand(time(nullptr));
        start_up(StartupSteps());
        for (;;) {
            menu();
            playgame();
        }
    } catch (const std::exception& e) {
        return fatal_error(e);
    }
}
