// bench_play.cpp: play frames under the display's renderer beside an empty
// frame, with the allocator set as the game sets it: the level's first frame
// (a fresh blank, the motor running) and the worst case (the chisel cutting
// into wood with a slope change at every sample); and the game's own CPU work
// of a cutting frame. Needs a display (xvfb-run) and the data files:
// ZINDREL_DATA, else the repository's data/.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

#include "play_setup.h"

namespace {

const float FRAME = 1 / 60.f;  // seconds

float worst_wood[PROFILE_LENGTH];

long page_faults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The level running with the motor on and the chisel pressed against the wood.
bool start_cutting()
{
    static int ready = -1;
    if (ready >= 0)
        return ready;
    ready = 0;
    if (!bench::start_play())
        return false;
    bench::fill_worst_wood(worst_wood);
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

// what draw_scene and draw_ui build on the CPU for GL: the wood's vertices
// where the cut changed them, its triangles that face the start camera as
// the piece turns, the blade, the profile graph and the heat bar
void build_frame_vertices()
{
    static WoodMirror wood;
    static std::vector<GLushort> facing;
    static Vertex blade[MAX_BLADE_VERTICES];
    static vec3 graph[PROFILE_LENGTH];
    Vertex ends[BLADE_END_VERTICES];
    VertexColor bar[6];
    Vertex frame[5];
    update_wood_mirror(cut_profile, PROFILE_LENGTH, &wood);
    float turn = rotation * float(M_PI / 180);
    vec3 eye(75.6f, -150 * std::cos(turn), 150 * std::sin(turn));
    benchmark::DoNotOptimize(wood_indices(wood, &eye, &facing));
    benchmark::DoNotOptimize(facing.data());
    build_blade_ends(&blades[blade_num], current_blade, ends);
    benchmark::DoNotOptimize(build_blade_faces(&blades[blade_num], current_blade, blade));
    build_profile_graph(cut_profile, graph);
    build_profile_graph(current_shape, graph);
    build_heat_bar(stress[blade_num], inventory[blade_num]->max_stress, bar, frame);
    benchmark::ClobberMemory();
}

void BM_UpdateWhileCutting(benchmark::State& state)
{
    if (!start_cutting())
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
    if (!start_cutting())
        return state.SkipWithError("no display or no data");
    reset_wood();
    for (auto _ : state)
        build_frame_vertices();
}
BENCHMARK(BM_BuildFrameVertices)->Unit(benchmark::kMicrosecond);

// the two together: one play frame's CPU work in the game's own code
void BM_PlayFrameCpu(benchmark::State& state)
{
    if (!start_cutting())
        return state.SkipWithError("no display or no data");
    for (auto _ : state) {
        reset_wood();
        update_game_dt(FRAME);
        build_frame_vertices();
    }
}
BENCHMARK(BM_PlayFrameCpu)->Unit(benchmark::kMicrosecond);

// run whole frames, after one that loads what they draw, counting page faults
template <typename Frame>
void whole_frames(benchmark::State& state, Frame frame)
{
    frame();
    long faults = page_faults();
    for (auto _ : state)
        frame();
    state.counters["page_faults"] =
        benchmark::Counter(double(page_faults() - faults), benchmark::Counter::kAvgIterations);
    state.counters["width"] = scr_width;
    state.counters["height"] = scr_height;
}

// the worst case: cutting into the worst-case wood, the mesh rebuilt every frame
void BM_WholePlayFrame(benchmark::State& state)
{
    if (!start_cutting())
        return state.SkipWithError("no display or no data");
    whole_frames(state, [] {
        reset_wood();
        update_game_dt(FRAME);
        bench::draw_play_frame();
    });
}
BENCHMARK(BM_WholePlayFrame)->Unit(benchmark::kMillisecond);

// the level's first frames: a fresh blank turning, nothing cut yet
void BM_LevelStartFrame(benchmark::State& state)
{
    if (!bench::start_play())
        return state.SkipWithError("no display or no data");
    new_shape();
    wood_raise = Spring<float>();
    kill_particles();
    whole_frames(state, [] {
        rotation = float(std::fmod(rotation + 17, 360.0));
        bench::draw_play_frame();
    });
}
BENCHMARK(BM_LevelStartFrame)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state)
{
    if (!bench::start_play())
        return state.SkipWithError("no display or no data");
    whole_frames(state, bench::draw_empty_frame);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
