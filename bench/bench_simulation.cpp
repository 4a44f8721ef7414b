// bench_simulation.cpp: the per-frame costs of the lathe: one cut with the
// widest blades, the scoring pass, and building the turned-wood mesh
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/wood_mesh.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"

namespace {

const int RESET_EVERY = 64;  // cut calls between two fresh profiles: 6.4 deep at most

// A slope change at every sample: three values repeating, lifted by base.
void jagged(float* profile, int length, float base)
{
    const float period[3] = {0.0f, 0.05f, 0.15f};
    for (int i = 0; i < length; i++)
        profile[i] = base + period[i % 3];
}

const Chisel* chisel_named(const char* name)
{
    for (const Chisel* c = chisels; c->description; c++)
        if (std::string(c->name) == name)
            return c;
    return nullptr;
}

// The target of the last level (or shape of level_index) on the lathe at full
// speed, the chisel in its slot and over the middle of the wood, and hot
// enough to smoke with every chip.
void prepare_cut(const Chisel* chisel, int level_index = 5, int shape = 0)
{
    level = &levels[level_index];
    shape_num = shape;
    new_shape();
    speed.value = 1000;
    inventory[chisel->blade] = chisel;
    blade_num = chisel->blade;
    create_blade(&blades[blade_num], current_blade);
    blade_x = 0;
    srand(1);
}

// One frame of dt seconds. In a frame of 0.2 s, the longest there is, every
// sample under the blade is cut and throws a chip, and smoke with its chip;
// at 60 frames a second a sample throws a chip one frame in six.
void BM_Cut(benchmark::State& state, const char* name, float dt)
{
    const Chisel* chisel = chisel_named(name);
    prepare_cut(chisel);
    int calls = 0;
    for (auto _ : state) {
        if (calls++ % RESET_EVERY == 0) {
            state.PauseTiming();
            jagged(cut_profile, PROFILE_LENGTH, 10);
            stress[blade_num] = chisel->max_stress + 100;
            kill_particles();
            state.ResumeTiming();
        }
        cut(dt);
    }
    benchmark::DoNotOptimize(cut_profile[256]);
    kill_particles();
}

void BM_ScoreShape(benchmark::State& state)
{
    prepare_cut(&chisels[0]);
    jagged(cut_profile, PROFILE_LENGTH, 0.5f);
    for (auto _ : state) {
        score_shape();
        benchmark::DoNotOptimize(shape_score[0]);
    }
}

// the CPU side of draw_wood when the profile has changed: rings and indices
void build_wood(benchmark::State& state, const std::vector<float>& profile)
{
    static WoodMesh mesh;
    for (auto _ : state) {
        build_wood_mesh(profile.data(), PROFILE_LENGTH, &mesh);
        benchmark::DoNotOptimize(mesh.indices.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(mesh.vertices.size());
    state.counters["bands"] = double((mesh.indices.size() - WOOD_CAP_INDICES) / WOOD_BAND_INDICES);
}

void BM_BuildWoodWorstCase(benchmark::State& state)
{
    std::vector<float> profile(PROFILE_LENGTH);
    jagged(profile.data(), PROFILE_LENGTH, 0.3f);
    build_wood(state, profile);
}

void BM_BuildWoodFreshBlank(benchmark::State& state)
{
    build_wood(state, std::vector<float>(PROFILE_LENGTH, 0.5f));
}

// Level 4's "nibble" swept with the lightsaber for 30 s at 60 frames a
// second, pressing where the wood stands above the target, then cut once
// more at each of `places` places a sample apart: the profiles of cutting
// frames late in a level.
std::vector<std::vector<float>> nibble_cuts(int places)
{
    const float frame = 1 / 60.0f;
    prepare_cut(chisel_named("Lightsaber"), 3, 3);
    float end_x = 0;
    for (int i = 0; i < 30 * 60; i++) {
        float t = std::fmod(8 * i * frame, 96.0f);
        blade_x = t < 48 ? t - 24 : 72 - t;
        int c = blade_start();
        if (get_depth(cut_profile, c) > get_depth(current_shape, c) + 0.02f) {
            cut(frame);
            stress[blade_num] = 0;
            end_x = blade_x;
        }
    }
    kill_particles();
    std::vector<float> swept(cut_profile, cut_profile + PROFILE_LENGTH);
    std::vector<std::vector<float>> cuts;
    for (int k = 0; k < places; k++) {
        std::copy(swept.begin(), swept.end(), cut_profile);
        blade_x = end_x + (end_x > 0 ? -0.1f : 0.1f) * float(k);
        cut(frame);
        stress[blade_num] = 0;
        kill_particles();
        cuts.emplace_back(cut_profile, cut_profile + PROFILE_LENGTH);
    }
    return cuts;
}

// the CPU side of draw_wood in a cutting frame: the kept mesh brought from
// one frame's cut to the next's
void BM_UpdateWoodAfterACut(benchmark::State& state)
{
    static std::vector<std::vector<float>> cuts = nibble_cuts(16);
    static WoodMirror mirror;
    update_wood_mirror(cuts[0].data(), PROFILE_LENGTH, &mirror);
    size_t k = 0;
    for (auto _ : state) {
        k = (k + 1) % cuts.size();
        update_wood_mirror(cuts[k].data(), PROFILE_LENGTH, &mirror);
        benchmark::DoNotOptimize(mirror.vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["bands"] = double(mirror.joints.size() - 1);
}

// the CPU side of draw_wood in every frame: the triangles of the late
// "nibble" piece that may face the eye, seen from the play camera's distance
// as the piece turns under it
void BM_WoodIndicesFacingTheEye(benchmark::State& state)
{
    static std::vector<std::vector<float>> cuts = nibble_cuts(1);
    static WoodMirror mirror;
    static std::vector<GLushort> indices;
    update_wood_mirror(cuts[0].data(), PROFILE_LENGTH, &mirror);
    float turn = 0;
    size_t count = 0;
    for (auto _ : state) {
        turn += 0.3f;  // about a frame's turn of the spinning piece
        vec3 eye(25.6f, 30 * std::cos(turn), 30 * std::sin(turn));
        count = wood_indices(mirror, &eye, &indices);
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.counters["bands"] = double(mirror.joints.size() - 1);
    state.counters["index_bytes"] = double(count * sizeof(GLushort));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Cut, smoothing_0_2s, "Jedi's hand", 0.2f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Cut, wide_0_2s, "Samurai's revenge", 0.2f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Cut, lightsaber_0_2s, "Lightsaber", 0.2f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Cut, smoothing_60fps, "Jedi's hand", 1 / 60.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Cut, wide_60fps, "Samurai's revenge", 1 / 60.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Cut, lightsaber_60fps, "Lightsaber", 1 / 60.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScoreShape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildWoodWorstCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildWoodFreshBlank)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateWoodAfterACut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WoodIndicesFacingTheEye)->Unit(benchmark::kMicrosecond);
