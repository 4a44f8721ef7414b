// bare_window.cpp: the floor under the game's start-up: SDL and our GL ES
// layer open the same 1024 x 768 window as the game's "-window", clear it and
// swap one frame, then name the renderer and quit
#include <GLES/gl.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/window.h"
#include "platform/gles_context.h"

int main()
{
    try {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("Unable to initialize SDL: ") + SDL_GetError());
        if (SDL_GLES_Init(1) != 0)
            throw std::runtime_error(std::string("Unable to initialize GLES: ") + SDL_GetError());
        fullscreen = false;
        open_window();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GLES_SwapBuffers();
        printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        SDL_Quit();
        return 0;
    } catch (const std::exception& e) {
        SDL_Quit();
        fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
}
