// render_scenes.cpp: the time the renderer takes for one play scene, drawn
// whole (scene and controls) and finished with glFinish before the clock
// stops; the buffer swap to the display comes after it, unclocked.
//   render_scenes WIDTH HEIGHT SCENE FRAMES
// SCENE: level_start (level 1's blank turning, the camera settled at the
// lathe), basic_cut (level 1, the basic flat chisel swept along the wood for
// 15 s) or lightsaber_nibble (level 4's "nibble" shape, the lightsaber swept
// for 30 s). The cuts are made by the game's own cut() at 60 frames a second,
// pressing only where the wood stands above the target, as a player follows
// it. Every timed frame of a cutting scene cuts once more from where the
// sweep ended, so the wood changes, and is rebuilt, in each of them.
// Prints "name value" lines: first_frame_ms (the process's first frame,
// whatever it prepares), frame_ms (the median of FRAMES frames after it),
// bands (of the wood's side), and frame_ms_min/frame_ms_max. Run it under
// the GL census shim to count what each frame hands to GL: its first frame
// is then the first play frame, start-up and the level start left out.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "../play_setup.h"
#include "screens/startup.h"

namespace {

const float FRAME = 1 / 60.f;       // seconds
const float SETTLE = 3;             // seconds for the camera and the blank to come to rest
const float SWEEP_SPEED = 8;        // world units per second along the wood
const float SWEEP_END = 24;         // world units from the middle: the blade stays on the wood
const float MARGIN = 0.02f;         // profile units the player leaves above the target
const int MAX_FRAMES = 10000;
// the timed frames cut at this many places in turn, a sample apart: more than
// the wood meshes the renderer keeps, so that every frame rebuilds it
const int CUT_PLACES = 16;

struct Scene {
    const char* name;
    int level;       // index into levels
    int shape;       // index into the level's shapes
    bool lightsaber;
    float cut_seconds;  // 0: nothing is cut
};

const Scene scenes[] = {
    {"level_start",       0, 0, false, 0},
    {"basic_cut",         0, 0, false, 15},
    {"lightsaber_nibble", 3, 3, true,  30},
    {nullptr,             0, 0, false, 0},
};

float swept_profile[PROFILE_LENGTH];
float sweep_end_x = 0;

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// back and forth between -SWEEP_END and SWEEP_END
float sweep_x(float t)
{
    float p = std::fmod(SWEEP_SPEED * t, 4 * SWEEP_END);
    return p < 2 * SWEEP_END ? p - SWEEP_END : 3 * SWEEP_END - p;
}

// one frame of the chisel pressed against the wood at x, kept cool; the
// chisel rests on the wood as the play screen puts it
void cut_at(float x)
{
    blade_x = x;
    cut(FRAME);
    stress[blade_num] = 0;
    blade_raise.target = 6 * get_depth(cut_profile, blade_start());
}

// the level of scene running with the motor on, the camera and the blank
// settled, then its cut made
void set_up(const Scene& scene)
{
    srand(1);
    level_num = scene.level;
    level = &levels[scene.level];
    start_level();
    play_state::mouse_pos = vec2(scr_width / 2, scr_height / 2);
    shape_num = scene.shape;
    new_shape();
    if (scene.lightsaber)
        bench::take_lightsaber();
    switch_motor();
    speed.value = speed.target;
    for (float t = 0; t < SETTLE; t += FRAME) {
        update_game_dt(FRAME);
        play_state::time_left = float(level->time_limit);
    }
    for (int i = 0; i < int(scene.cut_seconds / FRAME); i++) {
        update_game_dt(FRAME);
        play_state::time_left = float(level->time_limit);
        float x = sweep_x(i * FRAME);
        blade_x = x;
        int c = blade_start();
        if (get_depth(cut_profile, c) > get_depth(current_shape, c) + MARGIN) {
            cut_at(x);
            sweep_end_x = x;
        }
    }
    if (explosion)
        throw std::runtime_error("the wood broke while the scene was cut");
    std::copy(cut_profile, cut_profile + PROFILE_LENGTH, swept_profile);
}

// what changes from one frame of scene to the next: the turning, and the
// chisel cutting the wood as the sweep left it once more, near where the
// sweep ended and a sample further towards the middle in each frame
void step(const Scene& scene, int frame)
{
    rotation = float(std::fmod(rotation + FRAME * speed.value, 360.0));
    if (scene.cut_seconds == 0)
        return;
    std::copy(swept_profile, swept_profile + PROFILE_LENGTH, cut_profile);
    float inwards = sweep_end_x > 0 ? -0.1f : 0.1f;
    cut_at(sweep_end_x + inwards * float(frame % CUT_PLACES));
    update_particles(FRAME);
}

// Under the GL census shim, what start-up and the level start handed GL is
// dropped, so that the census's first frame is the first play frame alone.
void end_census_frame_here()
{
    using Mark = void (*)(const char*);
    if (Mark mark = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "gl_census_mark")))
        mark(nullptr);
}

// one frame drawn and finished, in milliseconds; then shown, unclocked
double timed_frame()
{
    double start = now_ms();
    draw_scene(false);
    hud_matrix();
    draw_ui();
    glFinish();
    double taken = now_ms() - start;
    SDL_GLES_SwapBuffers();
    glFinish();
    return taken;
}

int wood_bands()
{
    WoodMesh mesh;
    build_wood_mesh(cut_profile, PROFILE_LENGTH, &mesh);
    return int(mesh.indices.size() - WOOD_CAP_INDICES) / WOOD_BAND_INDICES;
}

}  // namespace

int main(int argc, char** argv)
{
    atexit(SDL_Quit);  // on every way out, the window closed cleanly
    try {
        const Scene* scene = scenes;
        if (argc == 5)
            while (scene->name && strcmp(scene->name, argv[3]) != 0)
                scene++;
        int frames = argc == 5 ? atoi(argv[4]) : 0;
        if (argc != 5 || !scene->name || frames < 1 || frames > MAX_FRAMES) {
            fprintf(stderr, "usage: render_scenes WIDTH HEIGHT level_start|basic_cut|lightsaber_nibble FRAMES\n"
                            "  (FRAMES 1 to %d)\n", MAX_FRAMES);
            return 2;
        }
        scr_width = atoi(argv[1]);
        scr_height = atoi(argv[2]);
        if (!bench::start_play()) {
            fprintf(stderr, "render_scenes: no display or no data\n");
            return 1;
        }
        if (scr_width != atoi(argv[1]) || scr_height != atoi(argv[2]))
            throw std::runtime_error("the window is not the size asked for");
        set_up(*scene);
        end_census_frame_here();

        step(*scene, 0);
        printf("first_frame_ms %.2f\n", timed_frame());
        std::vector<double> times;
        for (int i = 1; i <= frames; i++) {
            step(*scene, i);
            times.push_back(timed_frame());
        }
        std::sort(times.begin(), times.end());
        printf("frame_ms %.3f\nframe_ms_min %.3f\nframe_ms_max %.3f\nbands %d\n", times[times.size() / 2],
               times.front(), times.back(), wood_bands());
        return 0;
    } catch (const std::exception& e) {
        return fatal_error(e);
    }
}
