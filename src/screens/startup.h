// startup.h: the game's start-up sequence, written once for the game, its
// benchmarks and its test programs, each taking the steps it needs
#pragma once

#include <exception>

// the game's one font, looked for in the data directory
const char* const FONT_FILE = "Vera.ttf";

// The steps of start_up, all of them for the game. They run in this order,
// with the game's progress lines; a caller that sets scr_width, scr_height
// and fullscreen first gets the window it asked for.
struct StartupSteps {
    bool window = true;     // SDL, our GL ES layer and the window (false: already open)
    bool audio = true;      // SDL's audio and the mixer, paused until the end of start-up
    bool caption = true;    // the window's caption and init_gl's lines
    bool game_data = true;  // lighting defaults, the font, the shared models and sounds
    const char* font_file = FONT_FILE;  // in the current directory unless a path

    // SDL's video, our GL ES layer and the window alone
    static StartupSteps window_only();
    // the game's data loaded into a window already open (a test fixture's font file)
    static StartupSteps data_only(const char* font_file);
    // everything but the audio device, the caption and init_gl's lines
    static StartupSteps silent();
};

// Run the steps from the current directory. Throws runtime_error with the
// message the game shows ("Unable to initialize SDL: ...", "Unable to load
// Vera.ttf", a model's or sound's error).
void start_up(const StartupSteps& steps);

// the end of a program whose start-up or run failed: SDL shut down, the
// "ERROR: " line on stderr; returns the exit status 1
int fatal_error(const std::exception& e);
