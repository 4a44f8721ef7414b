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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace {

const int RATE = 44100;           // sample frames per second
const int DEVICE_BUFFER = 4096;   // sample frames per callback
const double DEADLINE = double(DEVICE_BUFFER) / RATE;  // seconds: the sound one buffer holds
const int NUM_EFFECTS = 8;

// MP3 files made by lame from tones, in a scratch directory removed at exit
class Mp3Files {
public:
    Mp3Files()
    {
        char pattern[] = "/tmp/zindrel-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    ~Mp3Files() { std::filesystem::remove_all(m_dir); }

    // "" when lame is missing or fails
    std::string make(const std::string& name, int channels, float seconds) const
    {
        std::string wav = m_dir + "/" + name + ".wav", mp3 = m_dir + "/" + name + ".mp3";
        write_wav(wav, channels, seconds);
        std::string command = "lame --quiet -b 128 " + wav + " " + mp3;
        return system(command.c_str()) == 0 ? mp3 : "";
    }

private:
    std::string m_dir;

    // a chord per channel, loud enough that eight of them saturate
    static void write_wav(const std::string& path, int channels, float seconds)
    {
        int frames = int(RATE * seconds);
        std::vector<int16_t> pcm(size_t(frames) * channels);
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                double t = double(f) / RATE;
                pcm[size_t(f) * channels + c] = int16_t(
                    12000 * (std::sin(2 * M_PI * (220 + 110 * c) * t) + std::sin(2 * M_PI * 331 * t)));
            }
        uint32_t bytes = uint32_t(pcm.size() * 2);
        uint16_t block = uint16_t(channels * 2);
        std::ofstream out(path, std::ios::binary);
        auto put = [&out](const void* p, size_t n) { out.write(static_cast<const char*>(p), n); };
        uint32_t riff = 36 + bytes, fmt_size = 16, rate = RATE, byte_rate = RATE * block;
        uint16_t pcm_format = 1, ch = uint16_t(channels), bits = 16;
        put("RIFF", 4), put(&riff, 4), put("WAVEfmt ", 8), put(&fmt_size, 4), put(&pcm_format, 2);
        put(&ch, 2), put(&rate, 4), put(&byte_rate, 4), put(&block, 2), put(&bits, 2);
        put("data", 4), put(&bytes, 4), put(pcm.data(), bytes);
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
