// window.cpp: the window with its GL ES context, the frame end, events and the frame timer
#include "platform/window.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/gles_context.h"
#include "platform/settings.h"

int scr_width = 1024;
int scr_height = 768;
bool fullscreen = true;

namespace {

const int WINDOW_DEPTH_BITS = 24;
const int CONTEXT_DEPTH_BITS = 16;
const Uint32 FRAME_SLEEP = 5;   // milliseconds after every buffer swap
const float MAX_DT = 0.2f;      // seconds

SDL_GLES_Context* context = nullptr;
vec2 pointer;

// every screen drains its events here, so the pointer is known to the next one
void follow_pointer(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION)
        pointer = vec2(event.motion.x, event.motion.y);
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        pointer = vec2(event.button.x, event.button.y);
}

}  // namespace

void open_window()
{
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, WINDOW_DEPTH_BITS);
    SDL_Surface* surface = fullscreen
                               ? SDL_SetVideoMode(0, 0, 0, SDL_FULLSCREEN | SDL_RESIZABLE)
                               : SDL_SetVideoMode(scr_width, scr_height, 0, SDL_RESIZABLE);
    if (!surface)
        throw std::runtime_error(std::string("Unable to create window: ") + SDL_GetError());

    if (!context) {
        SDL_GLES_SetAttribute(SDL_GLES_DEPTH_SIZE, CONTEXT_DEPTH_BITS);
        context = SDL_GLES_CreateContext();
        if (!context)
            throw std::runtime_error("Can not create GLES context");
    }
    SDL_ShowCursor(0);
    // a window that cannot carry a GL surface is as fatal as no window at all
    if (SDL_GLES_MakeCurrent(context) != 0)
        throw std::runtime_error(std::string("Unable to create window: ") + SDL_GetError());

    scr_width = surface->w;
    scr_height = surface->h;
    glViewport(0, 0, scr_width, scr_height);
}

void flush_gl()
{
    SDL_GLES_SwapBuffers();
    SDL_Delay(FRAME_SLEEP);
}

bool get_event(SDL_Event* event)
{
    while (SDL_PollEvent(event)) {
        if (event->type == SDL_QUIT)
            exit();
        if (event->type != SDL_VIDEORESIZE) {
            follow_pointer(*event);
            return true;
        }
        scr_width = event->resize.w;
        scr_height = event->resize.h;
        if (!fullscreen)
            open_window();
    }
    return false;
}

vec2 pointer_position()
{
    return pointer;
}

void exit()
{
    save_settings();
    SDL_Quit();
    ::exit(0);
}

float Timer::get_dt()
{
    uint32_t now = SDL_GetTicks();
    // unsigned difference: a wrap of the tick counter still gives the true interval
    float dt = float(double(uint32_t(now - last)) * 0.001);
    last = now;
    if (dt < 0)
        dt = 0;
    if (dt > MAX_DT)
        dt = MAX_DT;
    return dt;
}
