// main.cpp: entry: options, data check, start-up in its fixed order, and the
// one place where fatal errors end the program
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/window.h"
#include "platform/settings.h"
#include "platform/data_check.h"
#include "core/utils.h"
#include "render/gl.h"
#include "screens/menus.h"
#include "screens/play.h"
#include "platform/gles_context.h"
#include "platform/sound.h"
#include "render/workshop.h"

namespace {

const char* const DATA_DIRECTORY = "/home/user/MyDocs/Zindrel";
const char* const INSTALLED_DATA_DIRECTORY = ZINDREL_INSTALLED_DATA;  // set by the build
const char* const FONT_FILE = "Vera.ttf";
const int FONT_SIZE = 12;                 // points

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

void start_video()
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("Unable to initialize SDL: ") + SDL_GetError());
    if (SDL_GLES_Init(1) != 0)
        throw std::runtime_error(std::string("Unable to initialize GLES: ") + SDL_GetError());
    open_window();
}

void open_font()
{
    TTF_Init();
    font = TTF_OpenFont(FONT_FILE, FONT_SIZE);
    if (!font)
        throw std::runtime_error(std::string("Unable to load ") + FONT_FILE);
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
        start_video();
        init_sound();
        SDL_WM_SetCaption(strf("Zindrel (%s)", version).c_str(), nullptr);
        init_gl();
        set_lighting_defaults();
        open_font();
        load_shared_models();
        load_shared_sounds();
        SDL_PauseAudio(0);
        for (;;) {
            menu();
            playgame();
        }
    } catch (const std::exception& e) {
        SDL_Quit();
        fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
}
