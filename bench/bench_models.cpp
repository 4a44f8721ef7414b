// bench_models.cpp: reading the shipped models without a display: the parse of
// a model file held in memory, and the whole read (file, libraries, groups and
// lights) that Model::load does before it uploads. The data files come from
// ZINDREL_DATA, else the repository's data/.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "model_file.h"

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

}  // namespace
