// test_mix_levels.cpp: the shipped sounds as the player hears them: the game's
// own mix of the music, the motor and one event, recorded through SDL's disk
// audio driver. Every event the player must notice stands well above the music
// and the motor, and the mix never clips.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "support/fixtures.h"

namespace {

const int RATE = 44100;
const int BUFFER_FRAMES = 4096;                    // the device's frames per callback
const size_t BUFFER_BYTES = BUFFER_FRAMES * 4;     // 16-bit stereo
const double WINDOW = 0.4;                         // seconds: how long a sound must be loud to be heard
const double WINDOW_STEP = 0.05;                   // seconds between the windows tried
const double LEAST_OVER_BED = 6;                   // dB an event stands above the music and motor
const double LEADS[] = {1.5, 4.0};                 // seconds of music before the event, two places in it
const auto RECORD_LIMIT = std::chrono::seconds(60);  // for a whole recording, on a busy machine

std::string data_file(const char* name)
{
    const char* source = getenv("ZINDREL_SOURCE");
    return std::string(source ? source : ".") + "/data/" + name;
}

// What the disk driver wrote, from the top of the first buffer that holds any
// sound: the buffers before it are the silence of the paused device.
std::vector<short> from_first_sound(const std::string& bytes)
{
    size_t first = bytes.find_first_not_of('\0');
    if (first == std::string::npos)
        return {};
    first -= first % BUFFER_BYTES;
    std::vector<short> samples((bytes.size() - first) / sizeof(short));
    memcpy(samples.data(), bytes.data() + first, samples.size() * sizeof(short));
    return samples;
}

// The music and the motor looping from the start of the recording and, after
// `lead` seconds of them, `event` played once (none for a null event): the
// frames from the start of the sound, at least `seconds` of them.
std::vector<short> record(const TempDir& dir, const char* music, const Sound* event, double lead,
                          double seconds)
{
    std::string file = dir.file("mix.raw");
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // milliseconds between buffers
    SDL_Init(SDL_INIT_AUDIO);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    init_sound();
    music_enabled = true;
    play_music(data_file(music).c_str());
    play_sound(&motor_sound, -1);
    SDL_PauseAudio(0);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Unable to open audio"), std::string::npos) << err;

    // waits until the recording holds `wanted` seconds of sound; false if it never does
    auto deadline = std::chrono::steady_clock::now() + RECORD_LIMIT;
    size_t first = std::string::npos;  // the byte where the sound begins, once there is sound
    auto recorded = [&](double wanted) {
        while (std::chrono::steady_clock::now() < deadline) {
            if (first == std::string::npos && std::filesystem::exists(file)) {
                first = dir.read("mix.raw").find_first_not_of('\0');
                if (first != std::string::npos)
                    first -= first % BUFFER_BYTES;
            }
            if (first != std::string::npos &&
                std::filesystem::file_size(file) >= first + size_t(wanted * RATE) * 4)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    bool whole = recorded(event ? lead : seconds);
    if (whole && event) {
        SDL_LockAudio();
        play_sound(event, 0);
        SDL_UnlockAudio();
        whole = recorded(seconds);
    }
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    kill_sounds();
    play_music(nullptr);
    EXPECT_TRUE(whole) << "the disk driver recorded too little of " << music;
    return from_first_sound(dir.read("mix.raw"));
}

double power(const std::vector<double>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += samples[i] * samples[i];
    return sum / double(to - from);
}

double db(double power) { return 10 * std::log10(std::max(power, 1e-12)); }

struct Level {
    double event_db;  // the event's loudest window, dBFS
    double bed_db;    // the music and motor in the same window, dBFS
};

// The event's samples as the mixer adds them: interleaved left, right, a mono
// sound heard on both sides.
std::vector<double> stereo(const Sound& event)
{
    std::vector<double> out;
    for (size_t i = 0; i < event.data.size(); i++)
        for (int copies = event.channels == 1 ? 2 : 1; copies > 0; copies--)
            out.push_back(event.data[i] / 32768.0);
    return out;
}

// The mixer sums: where the event started in the run, the run less the event is
// the music and the motor alone, and anywhere else it holds the event once more,
// shifted. The event starts at the top of a buffer: the one, from `earliest`
// on, that leaves the least behind. Returns its sample index.
size_t event_start(const std::vector<short>& run, const std::vector<double>& event, size_t earliest)
{
    const size_t buffer = 2 * BUFFER_FRAMES;
    size_t span = std::min(event.size(), size_t(RATE) * 2);
    size_t best = 0;
    double least = 1e300;
    for (size_t at = earliest - earliest % buffer; at + span <= run.size(); at += buffer) {
        double left = 0;
        for (size_t i = 0; i < span; i++) {
            double d = run[at + i] / 32768.0 - event[i];
            left += d * d;
        }
        if (left < least) {
            least = left;
            best = at;
        }
    }
    return best;
}

// The event's loudest window (the whole event if shorter) against the music and
// the motor of the run in the same window.
Level level_over_bed(const std::vector<short>& run, const Sound& sound, double lead)
{
    std::vector<double> event = stereo(sound);
    size_t start = event_start(run, event, size_t(lead * RATE) * 2);
    EXPECT_LE(start + event.size(), run.size()) << "the recording ends before the event";
    size_t n = std::min(event.size(), run.size() - start);
    std::vector<double> bed(n);
    for (size_t i = 0; i < n; i++)
        bed[i] = run[start + i] / 32768.0 - event[i];
    size_t window = std::min(n, size_t(WINDOW * RATE) * 2);
    size_t step = size_t(WINDOW_STEP * RATE) * 2;
    Level loudest = {-1000, 0};
    for (size_t at = 0; at + window <= n; at += step) {
        double e = db(power(event, at, at + window));
        if (e > loudest.event_db)
            loudest = {e, db(power(bed, at, at + window))};
    }
    return loudest;
}

bool clipped(const std::vector<short>& samples)
{
    for (short s : samples)
        if (s == 32767 || s == -32768)
            return true;
    return false;
}

}  // namespace

TEST(MixLevels, EventsStandAboveTheMusicAndTheMotorWithoutClipping)
{
    struct Case {
        const char* event;
        const char* music;
    };
    const Case cases[] = {
        {"coin.mp3", "vrondelpop.mp3"},      {"coin.mp3", "talttapop.mp3"},      {"coin.mp3", "lightsaberpop.mp3"},
        {"explosion.mp3", "vrondelpop.mp3"}, {"explosion.mp3", "talttapop.mp3"}, {"explosion.mp3", "lightsaberpop.mp3"},
        {"overheated.mp3", "vrondelpop.mp3"}, {"overheated.mp3", "talttapop.mp3"},
        {"overheated.mp3", "lightsaberpop.mp3"},
        {"hayjoo.mp3", "lobby.mp3"},  // the level is passed on the result screen
    };
    TempDir dir;
    testing::internal::CaptureStdout();
    load_mpeg(&motor_sound, data_file("motor.mp3").c_str());
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        Sound event;
        testing::internal::CaptureStdout();
        load_mpeg(&event, data_file(c.event).c_str());
        testing::internal::GetCapturedStdout();
        double length = double(event.data.size()) / event.channels / RATE;
        for (double lead : LEADS) {
            SCOPED_TRACE(std::string(c.event) + " over " + c.music + " and the motor, after " +
                         std::to_string(lead) + " s");
            std::vector<short> run = record(dir, c.music, &event, lead, lead + length + 1);
            EXPECT_FALSE(clipped(run));
            Level level = level_over_bed(run, event, lead);
            printf("%-15s over %-18s after %.1f s: %6.1f dBFS against %6.1f dBFS, %+5.1f dB\n", c.event,
                   c.music, lead, level.event_db, level.bed_db, level.event_db - level.bed_db);
            EXPECT_GE(level.event_db - level.bed_db, LEAST_OVER_BED);
        }
    }
}
