// gl_main.cpp: runs the GL tests in one real GL ES window opened the game's way
#include <gtest/gtest.h>

#include <cstdio>

#include <SDL/SDL.h>

#include <exception>

#include "platform/window.h"
#include "screens/startup.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // listing the tests must work without a display
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    fullscreen = false;
    try {
        start_up(StartupSteps::window_only());
    } catch (const std::exception& e) {
        fprintf(stderr, "no display for GL tests: %s\n", e.what());
        return 1;
    }
    int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
