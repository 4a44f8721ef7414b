// play_setup.h: what the play benchmarks share: the game's window, allocator
// and start-up loading, a level on the lathe, one whole frame, and the wood
// and scenes they measure. Needs a display and the data files: ZINDREL_DATA,
// else the repository's data/.
#pragma once

#include <GLES/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <cstdlib>
#include <string>

#include "platform/gles_context.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/chisel_mesh.h"
#include "render/gl.h"
#include "render/hud.h"
#include "render/wood_mesh.h"
#include "render/workshop.h"
#include "screens/lathe.h"
#include "screens/play.h"
#include "screens/play_internal.h"
#include "screens/startup.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"

namespace bench {

inline std::string data_dir()
{
    const char* dir = getenv("ZINDREL_DATA");
    if (dir)
        return dir;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../data";
}

// The window and the game's start-up loading as main does them, then level 1
// with a fresh blank settled on the lathe and the motor off. False without a
// display or data. Once per process.
inline bool start_play()
{
    static int ready = -1;
    if (ready >= 0)
        return ready;
    ready = 0;
    keep_renderer_memory();
    if (chdir(data_dir().c_str()) != 0)
        return false;
    fullscreen = false;
    try {
        start_up(StartupSteps::silent());
    } catch (const std::exception&) {
        return false;
    }
    music_enabled = false;

    start_game();
    level = &levels[0];
    start_level();
    play_state::mouse_pos = vec2(scr_width / 2, scr_height / 2);
    wood_raise = Spring<float>();
    ready = 1;
    return true;
}

// a slope change at every sample: the most bands the wood mesh can have
inline void fill_worst_wood(float* profile)
{
    for (int i = 0; i < PROFILE_LENGTH; i++)
        profile[i] = 0.4f + 0.05f * std::sin(i * 1.3f);
}

// a frame as the play loop draws it, up to the finished buffer swap
// (flush_gl's 5 ms sleep left out)
inline void draw_play_frame()
{
    draw_scene(false);
    hud_matrix();
    draw_ui();
    SDL_GLES_SwapBuffers();
    glFinish();
}

inline void draw_empty_frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GLES_SwapBuffers();
    glFinish();
}

// n chips flying off the wood under the chisel and n puffs rising from it
inline void add_chips_and_smoke(int n)
{
    for (int i = 0; i < n; i++) {
        vec3 at(blade_x, -3, 0);
        add_particle(wood_chip(at, vec3(0, -10, 10)));
        add_particle(smoke_puff(at));
    }
}

// the lightsaber in the last slot, in hand
inline void take_lightsaber()
{
    for (int i = 0; chisels[i].name; i++)
        if (chisels[i].blade == LIGHTSABER_SLOT)
            inventory[LIGHTSABER_SLOT] = &chisels[i];
    blade_num = LIGHTSABER_SLOT;
    switch_blade();
}

}  // namespace bench
