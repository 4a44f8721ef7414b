// bench_play.cpp: one play frame with the worst-case wood (a slope change at
// every sample) while cutting: the game's own CPU work (update, and the
// vertices the scene and controls hand to GL), then whole frames under the
// display's renderer beside an empty frame. Needs a display (xvfb-run) and
// the data files: ZINDREL_DATA, else the repository's data/.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "chisel.h"
#include "common.h"
#include "gl.h"
#include "play.h"
#include "play_internal.h"
#include "sdl_gles.h"
#include "sound.h"
#include "wood.h"

namespace {

const float FRAME = 1 / 60.f;  // seconds

float worst_wood[PROFILE_LENGTH];

std::string data_dir()
{
    const char* dir = getenv("ZINDREL_DATA");
    if (dir)
        return dir;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../data";
}

// The window, the game's start-up loading and a level with the motor running
// and the chisel pressed against the worst-case wood. False without a display
// or data.
bool start_play()
{
    static int ready = -1;
    if (ready >= 0)
        return ready;
    ready = 0;
    if (chdir(data_dir().c_str()) != 0 || SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_GLES_Init(1) != 0)
        return false;
    fullscreen = false;
    open_window();
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    TTF_Init();
    font = TTF_OpenFont("Vera.ttf", 12);
    if (!font)
        return false;
    room.load("room.obj");
    vrondel.load("vrondel.obj");
    akseli.load("akseli.obj");
    support.load("support.obj");
    load_mpeg(&motor_sound, "motor.mp3");
    load_mpeg(&cutting_sound, "cutting.mp3");
    load_mpeg(&lightsaber_hit, "lightsaberhit.mp3");
    load_mpeg(&lightsaber_always, "lightsaberalways.mp3");
    load_mpeg(&sanding, "sanding.mp3");
    music_enabled = false;

    for (int i = 0; i < PROFILE_LENGTH; i++)
        worst_wood[i] = 0.4f + 0.05f * std::sin(i * 1.3f);
    start_game();
    level = &levels[0];
    start_level();
    play_state::mouse_pos = vec2(scr_width / 2, scr_height / 2);
    wood_raise = Spring<float>();
    switch_motor();
    speed.value = speed.target;
    begin_cutting();
    ready = 1;
    return true;
}

// every frame cuts into the same worst-case wood with a cool chisel early in
// the level, so the work stays the same however long the benchmark runs
void reset_wood()
{
    std::copy(worst_wood, worst_wood + PROFILE_LENGTH, cut_profile);
    stress[blade_num] = 0;
    cutting = true;
    play_state::time_left = float(level->time_limit);
    play_state::done = false;
}

// what draw_scene and draw_ui build on the CPU for GL: the wood mesh, the
// blade, the profile graph and the heat bar
void build_frame_vertices()
{
    static WoodMesh wood;
    static Vertex blade[MAX_BLADE_VERTICES];
    static Vertex graph[PROFILE_LENGTH];
    Vertex ends[BLADE_END_VERTICES];
    VertexColor bar[6];
    Vertex frame[5];
    build_wood_mesh(cut_profile, PROFILE_LENGTH, &wood);
    benchmark::DoNotOptimize(wood.indices.data());
    build_blade_ends(&blades[blade_num], current_blade, ends);
    benchmark::DoNotOptimize(build_blade_faces(&blades[blade_num], current_blade, blade));
    build_profile_graph(cut_profile, graph);
    build_profile_graph(current_shape, graph);
    build_heat_bar(stress[blade_num], inventory[blade_num]->max_stress, bar, frame);
    benchmark::ClobberMemory();
}

void BM_UpdateWhileCutting(benchmark::State& state)
{
    if (!start_play())
        return state.SkipWithError("no display or no data");
    for (auto _ : state) {
        reset_wood();
        update_game_dt(FRAME);
    }
    state.counters["particles"] = double(live_chips().size() + live_smoke().size());
}
BENCHMARK(BM_UpdateWhileCutting)->Unit(benchmark::kMicrosecond);

void BM_BuildFrameVertices(benchmark::State& state)
{
    if (!start_play())
        return state.SkipWithError("no display or no data");
    reset_wood();
    for (auto _ : state)
        build_frame_vertices();
}
BENCHMARK(BM_BuildFrameVertices)->Unit(benchmark::kMicrosecond);

// the two together: one play frame's CPU work in the game's own code
void BM_PlayFrameCpu(benchmark::State& state)
{
    if (!start_play())
        return state.SkipWithError("no display or no data");
    for (auto _ : state) {
        reset_wood();
        update_game_dt(FRAME);
        build_frame_vertices();
    }
}
BENCHMARK(BM_PlayFrameCpu)->Unit(benchmark::kMicrosecond);

// a whole frame as the play loop draws it, up to the finished buffer swap
// (flush_gl's 5 ms sleep left out)
void whole_play_frame()
{
    reset_wood();
    update_game_dt(FRAME);
    draw_scene(false);
    hud_matrix();
    draw_ui();
    SDL_GLES_SwapBuffers();
    glFinish();
}

void BM_WholePlayFrame(benchmark::State& state)
{
    if (!start_play())
        return state.SkipWithError("no display or no data");
    // the first frame loads the models and pictures it draws
    whole_play_frame();
    for (auto _ : state)
        whole_play_frame();
    state.counters["width"] = scr_width;
    state.counters["height"] = scr_height;
}
BENCHMARK(BM_WholePlayFrame)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state)
{
    if (!start_play())
        return state.SkipWithError("no display or no data");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GLES_SwapBuffers();
        glFinish();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
