// bench_models.cpp: reading the shipped models without a display: the parse of
// a model file held in memory, and the whole read (file, libraries, groups and
// lights) that Model::load does before it uploads. The data files come from
// ZINDREL_DATA, else the repository's data/. Also a model of one glowing
// material whose triangles lie apart, each its own light, at growing counts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/model_file.h"
#include "support/fixtures.h"

namespace {

const char* const MODELS[] = {"room.obj", "vrondel.obj", "lightsaber.obj"};

bool in_data_dir()
{
    const char* dir = getenv("ZINDREL_DATA");
    std::string here = __FILE__;
    std::string path = dir ? dir : here.substr(0, here.rfind('/')) + "/../data";
    return chdir(path.c_str()) == 0;
}

void BM_ParseObj(benchmark::State& state)
{
    const char* name = MODELS[state.range(0)];
    if (!in_data_dir()) {
        state.SkipWithError("no data directory");
        return;
    }
    std::string text = read_model_file(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_obj(name, text.data(), text.size()));
    state.SetLabel(name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseObj)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadModel(benchmark::State& state)
{
    const char* name = MODELS[state.range(0)];
    if (!in_data_dir()) {
        state.SkipWithError("no data directory");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(read_model(name));
    state.SetLabel(name);
}
BENCHMARK(BM_ReadModel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Triangles 1500 units apart on a cube lattice: each starts a light of its own,
// the most lights a glowing model can have.
void BM_ReadGlowingModel(benchmark::State& state)
{
    int count = int(state.range(0));
    TempDir dir;
    // the library is named relative to the directory the model is read in
    WorkingDir in_dir(dir.path());
    FILE* file = fopen("glow.obj", "w");
    FILE* library = fopen("glow.mtl", "w");
    if (!file || !library) {
        state.SkipWithError("cannot write the model");
        return;
    }
    fprintf(library, "newmtl glow\nKd 1 0.5 0.25\nbloom 3\n");
    fclose(library);
    fprintf(file, "mtllib glow.mtl\nusemtl glow\n");
    int side = 1;
    while (side * side * side < count)
        side++;
    for (int i = 0; i < count; i++) {
        int x = i % side * 1500, y = i / side % side * 1500, z = i / (side * side) * 1500;
        fprintf(file, "v %d %d %d\nv %d %d %d\nv %d %d %d\n", x, y, z, x + 1, y, z, x, y + 1, z);
        fprintf(file, "f %d %d %d\n", 3 * i + 1, 3 * i + 2, 3 * i + 3);
    }
    fclose(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(read_model("glow.obj"));
    state.counters["lights"] = double(count);
}
BENCHMARK(BM_ReadGlowingModel)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace
