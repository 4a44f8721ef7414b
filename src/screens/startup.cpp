// startup.cpp: the start-up sequence and the fatal end
#include "screens/startup.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/utils.h"
#include "platform/gles_context.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/workshop.h"

namespace {

const int FONT_SIZE = 12;  // points

// Audio is opened here or not at all: init_sound comes later in start_up, so steps with audio but
// no window need SDL's audio already running. The window opens last, after both libraries are up.
void start_video(bool audio)
{
    if (SDL_Init(audio ? SDL_INIT_AUDIO | SDL_INIT_VIDEO : SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("Unable to initialize SDL: ") + SDL_GetError());
    if (SDL_GLES_Init(1) != 0)
        throw std::runtime_error(std::string("Unable to initialize GLES: ") + SDL_GetError());
    open_window();
}

void open_font(const char* file)
{
    TTF_Init();
    font = TTF_OpenFont(file, FONT_SIZE);
    if (!font)
        throw std::runtime_error(std::string("Unable to load ") + file);
}

}  // namespace

// Built on silent(), so audio and caption are already off and only game_data is left to clear.
StartupSteps StartupSteps::window_only()
{
    StartupSteps steps = silent();
    steps.game_data = false;
    return steps;
}

StartupSteps StartupSteps::data_only(const char* font_file)
{
    StartupSteps steps = silent();
    steps.window = false;
    steps.font_file = font_file;
    return steps;
}

StartupSteps StartupSteps::silent()
{
    StartupSteps steps;
    steps.audio = false;
    steps.caption = false;
    return steps;
}

void start_up(const StartupSteps& steps)
{
    if (steps.window)
        start_video(steps.audio);
    if (steps.audio)
        init_sound();
    if (steps.caption) {
        SDL_WM_SetCaption(strf("Zindrel (%s)", version).c_str(), nullptr);
        init_gl();
    }
    // Independent of audio: with silent() or data_only() the shared sounds are still loaded.
    if (steps.game_data) {
        set_lighting_defaults();
        open_font(steps.font_file);
        load_shared_models();
        load_shared_sounds();
    }
    // Zero unpauses. Playback starts only after the shared sounds are loaded; a throw from an
    // earlier step leaves it paused.
    if (steps.audio)
        SDL_PauseAudio(0);
}

int fatal_error(const std::exception& e)
{
    // The message outlives SDL's shutdown because start_video copied SDL_GetError's text into the
    // exception.
    SDL_Quit();
    fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
}
