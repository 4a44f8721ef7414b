// window.h: the window and its frames, events, the pointer, the frame timer and
// the end of the program
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

#include "core/utils.h"

// drawing surface size in pixels; 1024 x 768 requested for a window, then the real size
extern int scr_width;
extern int scr_height;
// cleared by "-window"
extern bool fullscreen;

// (Re)create the window for fullscreen/scr_width/scr_height, make the GL ES
// context current on it and set the viewport. Throws runtime_error on failure.
void open_window();
// swap buffers, then sleep 5 ms: the only pacing of every screen loop
void flush_gl();
// The next event a screen must handle; false when the queue is empty. Window
// close (exit()) and resize (new window) are handled here and never returned.
bool get_event(SDL_Event* event);
// where the last pointer motion or button event that get_event returned put
// the pointer, in window pixels with y down; (0, 0) before the first
vec2 pointer_position();
// The player's way out, from any screen: save the settings, shut SDL down and
// end the process with status 0; never returns. It takes the C library's name
// on purpose: unqualified exit() in this program means this one, and only it
// calls ::exit, after the settings are safe.
[[noreturn]] void exit();

// Seconds since the previous get_dt, clamped to [0, 0.2] so that a stall never
// moves the simulation by more than 0.2 s.
class Timer {
public:
    uint32_t last = 0;  // SDL ticks of the previous reading
    float get_dt();
};
