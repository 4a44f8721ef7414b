// gl_main.cpp: runs the GL tests in one real GL ES window opened the game's way
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/window.h"
#include "platform/gles_context.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // listing the tests must work without a display
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_GLES_Init(1) != 0) {
        fprintf(stderr, "no display for GL tests: %s\n", SDL_GetError());
        return 1;
    }
    fullscreen = false;
    open_window();
    int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
