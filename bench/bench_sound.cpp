// bench_sound.cpp: the audio callback's cost per device buffer while music
// streams under eight effects, and load_mpeg's speed against real time
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "support/fixtures.h"

namespace {

const int RATE = 44100;           // sample frames per second
const int DEVICE_BUFFER = 4096;   // sample frames per callback
const double DEADLINE = double(DEVICE_BUFFER) / RATE;  // seconds: the sound one buffer holds
const int NUM_EFFECTS = 8;

// MP3 files made by lame from tones, in a scratch directory removed at exit
class Mp3Files {
public:
    // "" when lame is missing or fails
    std::string make(const std::string& name, int channels, float seconds) const
    {
        std::string mp3 = m_dir.file(name + ".mp3");
        return write_mp3(mp3, chord(channels, seconds), channels, RATE, "-b 128") ? mp3 : "";
    }

private:
    TempDir m_dir;

    // a chord per channel, loud enough that eight of them saturate
    static std::vector<short> chord(int channels, float seconds)
    {
        int frames = int(RATE * seconds);
        std::vector<short> pcm(size_t(frames) * channels);
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                double t = double(f) / RATE;
                pcm[size_t(f) * channels + c] = short(
                    12000 * (std::sin(2 * M_PI * (220 + 110 * c) * t) + std::sin(2 * M_PI * 331 * t)));
            }
        return pcm;
    }
};

const Mp3Files& files()
{
    static Mp3Files f;
    return f;
}

// stdout to /dev/null for one scope: the loaders print their progress lines
class QuietStdout {
public:
    QuietStdout()
    {
        fflush(stdout);
        m_saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }

private:
    int m_saved;
};

// a 10 s stereo track and eight effects, mono and stereo of different lengths
struct Mix {
    std::string music;
    Sound effects[NUM_EFFECTS];

    Mix() : music(files().make("music", 2, 10.0f))
    {
        for (int i = 0; i < NUM_EFFECTS && !music.empty(); ++i) {
            std::string path = files().make("effect" + std::to_string(i), 1 + i % 2, 0.5f + 0.25f * i);
            QuietStdout quiet;
            load_mpeg(&effects[i], path.c_str());
        }
    }
};

// One device buffer while the track streams (and loops) under eight endless effects.
void BM_FillAudio(benchmark::State& state)
{
    static Mix mix;
    if (mix.music.empty()) {
        state.SkipWithError("lame is missing: install the Debian package lame");
        return;
    }
    {
        QuietStdout quiet;
        play_music(mix.music.c_str());
    }
    for (const Sound& s : mix.effects)
        play_sound(&s, -1);
    std::vector<short> buffer(2 * DEVICE_BUFFER);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fill_audio(nullptr, reinterpret_cast<Uint8*>(buffer.data()), int(buffer.size() * sizeof(short)));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    kill_sounds();
    QuietStdout quiet;
    play_music(nullptr);
    state.counters["pct_of_deadline"] = spent.count() / state.iterations() / DEADLINE * 100;
}
BENCHMARK(BM_FillAudio)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A one-second stereo effect decoded whole, as start-up does for five of them.
void BM_LoadMpeg(benchmark::State& state)
{
    static std::string path = files().make("effect", 2, 1.0f);
    if (path.empty()) {
        state.SkipWithError("lame is missing: install the Debian package lame");
        return;
    }
    Sound s;
    auto start = std::chrono::steady_clock::now();
    {
        QuietStdout quiet;
        for (auto _ : state)
            load_mpeg(&s, path.c_str());
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // seconds of sound decoded per second of work
    double sound_seconds = double(s.data.size()) / s.channels / RATE;
    state.counters["realtime_factor"] = sound_seconds * state.iterations() / spent.count();
}
BENCHMARK(BM_LoadMpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
