// bare_window.cpp: the floor under the game's start-up: SDL and our GL ES
// layer open the same 1024 x 768 window as the game's "-window", clear it and
// swap one frame, then name the renderer and quit
#include <GLES/gl.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/gles_context.h"
#include "platform/window.h"
#include "screens/startup.h"

int main()
{
    try {
        fullscreen = false;
        start_up(StartupSteps::window_only());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GLES_SwapBuffers();
        printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        SDL_Quit();
        return 0;
    } catch (const std::exception& e) {
        return fatal_error(e);
    }
}
