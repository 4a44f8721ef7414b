// test_sound.cpp: the mixer: effects summed into the callback's buffer, repeats,
// stops, clipping, and the device opened through SDL's dummy and disk drivers
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "support/fixtures.h"

namespace {

const int DEVICE_BUFFER = 4096;  // sample frames per callback
const short UNWRITTEN = 0x5555;  // what the buffer holds before the callback runs

Sound make_sound(int channels, std::vector<short> data)
{
    Sound s;
    s.channels = channels;
    s.data = std::move(data);
    return s;
}

// a recognisable ramp: 1, 2, 3, ...
std::vector<short> ramp(int n)
{
    std::vector<short> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = short(i + 1);
    return v;
}

// One callback's worth of frames, interleaved left, right.
std::vector<short> mix(int frames)
{
    std::vector<short> out(2 * frames, UNWRITTEN);
    fill_audio(nullptr, reinterpret_cast<Uint8*>(out.data()), int(out.size() * sizeof(short)));
    return out;
}

bool silent(const std::vector<short>& v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0)
            return false;
    return true;
}

class Mixer : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        play_music(nullptr);
        testing::internal::GetCapturedStdout();
        kill_sounds();
    }
    void TearDown() override { kill_sounds(); }
};

}  // namespace

TEST_F(Mixer, NothingPlayingIsAllZeroBytes)
{
    EXPECT_TRUE(silent(mix(DEVICE_BUFFER)));
}

TEST_F(Mixer, MonoIsHeardOnBothChannelsAndStereoTakesHalfTheFrames)
{
    struct Case {
        int channels;
        int samples;
        int frames;  // output frames the sound occupies
    };
    for (Case c : {Case{1, 1000, 1000}, Case{2, 1000, 500}}) {
        Sound s = make_sound(c.channels, ramp(c.samples));
        play_sound(&s, 0);
        std::vector<short> out = mix(1200);
        for (int f = 0; f < c.frames; ++f) {
            short left = s.data[f * c.channels];
            short right = s.data[f * c.channels + c.channels - 1];
            ASSERT_EQ(out[2 * f], left) << c.channels << " channels, frame " << f;
            ASSERT_EQ(out[2 * f + 1], right) << c.channels << " channels, frame " << f;
        }
        // the last sample is mixed in the frame that ends the entry, nothing after it
        EXPECT_EQ(out[2 * c.frames - 1], c.samples);
        EXPECT_TRUE(silent(out, 2 * c.frames)) << c.channels << " channels";
        EXPECT_TRUE(silent(mix(100))) << "the one-shot entry is gone";
    }
}

TEST_F(Mixer, LoudSumsSaturateInsteadOfWrapping)
{
    struct Case {
        short left, right;  // one frame of a stereo sound, played twice at once
        short mixed_left, mixed_right;
    };
    const Case cases[] = {
        {30000, -30000, 32767, -32768},
        {16384, -16384, 32767, -32768},
        {16383, -16383, 32766, -32766},  // just inside: no clipping
        {-32768, 32767, -32768, 32767},
    };
    for (const Case& c : cases) {
        Sound s = make_sound(2, {c.left, c.right});
        play_sound(&s, 0);
        play_sound(&s, 0);
        std::vector<short> out = mix(2);
        EXPECT_EQ(out[0], c.mixed_left) << c.left;
        EXPECT_EQ(out[1], c.mixed_right) << c.right;
        EXPECT_TRUE(silent(out, 2));
    }
}

TEST_F(Mixer, RepeatsPlayBackToBackAcrossBuffers)
{
    Sound s = make_sound(1, ramp(10));
    play_sound(&s, 2);
    // odd buffer sizes: the position must survive the buffer boundaries
    std::vector<short> out = mix(7), rest = mix(43);
    out.insert(out.end(), rest.begin(), rest.end());
    for (int f = 0; f < 30; ++f)
        ASSERT_EQ(out[2 * f], f % 10 + 1) << "frame " << f;
    EXPECT_TRUE(silent(out, 60)) << "three passes, then the entry ends";
}

TEST_F(Mixer, EndlessLoopRunsUntilStopped)
{
    Sound s = make_sound(1, ramp(3));
    play_sound(&s, -1);
    for (int buffer = 0; buffer < 3; ++buffer) {
        std::vector<short> out = mix(DEVICE_BUFFER);
        EXPECT_EQ(out[2 * (DEVICE_BUFFER - 1)], (buffer * DEVICE_BUFFER + DEVICE_BUFFER - 1) % 3 + 1);
    }
    stop_sound(&s);
    EXPECT_TRUE(silent(mix(10)));
}

TEST_F(Mixer, StopRemovesEveryInstanceAndOnlyThatSound)
{
    Sound hum = make_sound(1, std::vector<short>(5, 100));
    Sound other = make_sound(1, std::vector<short>(5, 7));
    Sound idle = make_sound(1, std::vector<short>(5, 1000));
    play_sound(&hum, -1);
    play_sound(&other, -1);
    play_sound(&hum, -1);
    EXPECT_EQ(mix(1)[0], 207);
    stop_sound(&idle);  // not playing: nothing changes
    EXPECT_EQ(mix(1)[0], 207);
    stop_sound(&hum);
    EXPECT_EQ(mix(1)[0], 7);
    kill_sounds();
    EXPECT_TRUE(silent(mix(10)));
}

TEST_F(Mixer, ASoundPlaysUntilItsLastPassOrItsStop)
{
    Sound once = make_sound(1, ramp(4));
    Sound hum = make_sound(1, ramp(4));
    EXPECT_FALSE(sound_playing(&once));
    play_sound(&once, 0);
    play_sound(&hum, -1);
    EXPECT_TRUE(sound_playing(&once)) << "queued counts as playing";
    mix(3);
    EXPECT_TRUE(sound_playing(&once));
    mix(3);
    EXPECT_FALSE(sound_playing(&once)) << "one pass of four frames is over";
    EXPECT_TRUE(sound_playing(&hum));
    stop_sound(&hum);
    EXPECT_FALSE(sound_playing(&hum));
}

TEST_F(Mixer, SoundsWithoutSamplesEndWithoutMixingAnything)
{
    Sound never_loaded;                       // 0 channels, no data
    Sound empty_mono = make_sound(1, {});
    Sound half_frame = make_sound(2, {500});  // a lone left sample is never read
    Sound beep = make_sound(1, {9, 9});
    play_sound(&never_loaded, -1);
    play_sound(&empty_mono, -1);
    play_sound(&half_frame, 3);
    play_sound(&beep, 0);
    std::vector<short> out = mix(4);
    EXPECT_EQ(out, (std::vector<short>{9, 9, 9, 9, 0, 0, 0, 0}));
}

namespace {

// Opens the audio device with one SDL driver for the test and closes it after.
class Device : public testing::Test {
protected:
    TempDir dir;
    std::string out, err;

    void open(const char* driver)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        SDL_Init(SDL_INIT_AUDIO);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        init_sound();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        kill_sounds();
    }
};

}  // namespace

TEST_F(Device, MissingDeviceOnlyWarnsAndTheMixerStillWorks)
{
    open("no-such-driver");
    EXPECT_EQ(out, "init_sound()\n");
    EXPECT_EQ(err.rfind("WARNING: Unable to open audio: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    Sound s = make_sound(1, {4});
    play_sound(&s, 0);
    EXPECT_EQ(mix(1)[0], 4);
    stop_sound(&s);
    kill_sounds();
}

TEST_F(Device, DummyDriverOpensAt44100)
{
    open("dummy");
    EXPECT_EQ(out, "init_sound()\n  sound ready, 44100 Hz\n");
    EXPECT_EQ(err, "");
}

TEST_F(Device, DiskDriverRecordsWhatTheMixerMakes)
{
    // the disk driver writes every buffer to a file: the device format made audible
    std::string file = dir.file("out.raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);  // milliseconds between buffers
    open("disk");
    ASSERT_EQ(err.find("WARNING: Unable to open audio"), std::string::npos) << err;
    Sound s = make_sound(1, ramp(3000));
    play_sound(&s, 0);
    SDL_PauseAudio(0);
    const uintmax_t buffer_bytes = DEVICE_BUFFER * 2 * sizeof(short);
    // the device writes silence while paused, as many buffers as the machine
    // is slow to unpause it: wait for the buffer with the sound and one more
    auto recorded = [&] {
        if (!std::filesystem::exists(file))
            return false;
        std::string so_far = dir.read("out.raw");
        size_t sound = so_far.find_first_not_of('\0');
        return sound != std::string::npos &&
               so_far.size() >= std::max<uintmax_t>(3, sound / buffer_bytes + 2) * buffer_bytes;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !recorded())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SDL_CloseAudio();

    std::string bytes = dir.read("out.raw");
    ASSERT_GE(bytes.size(), 3 * buffer_bytes);
    EXPECT_EQ(bytes.size() % buffer_bytes, 0u) << "4096 stereo 16-bit frames per buffer";
    std::vector<short> samples(bytes.size() / sizeof(short));
    memcpy(samples.data(), bytes.data(), bytes.size());
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    ASSERT_LT(first, samples.size()) << "the sound never reached the device";
    // silence while paused, then the sound from the top of a buffer on both channels
    EXPECT_EQ(first % (2 * DEVICE_BUFFER), 0u);
    for (int f = 0; f < 3000; ++f) {
        ASSERT_EQ(samples[first + 2 * f], f + 1) << "frame " << f;
        ASSERT_EQ(samples[first + 2 * f + 1], f + 1) << "frame " << f;
    }
    EXPECT_TRUE(silent(samples, first + 6000));
}
