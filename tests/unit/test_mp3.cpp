// test_mp3.cpp: MP3 decoding into effects and the looping music streamed from
// the callback, on files that lame makes from tones the test writes
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "support/fixtures.h"

namespace {

const int RATE = 44100;         // sample frames per second
const int MAX_BLOCK = 1152;     // sample frames of one MP3 frame
const int DEVICE_BUFFER = 4096; // sample frames per callback

// one channel of a test signal: a sine, amplitude in full scale, frequency in Hz
struct Tone {
    float amplitude;
    float frequency;
};

// the tones, one per channel, interleaved
std::vector<short> tone_samples(int rate, const std::vector<Tone>& tones, float seconds)
{
    int channels = int(tones.size());
    int frames = int(rate * seconds);
    std::vector<short> pcm(size_t(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(f) * channels + c] = short(
                tones[c].amplitude * 32767 * std::sin(2 * M_PI * tones[c].frequency * f / rate));
    return pcm;
}

// what one call printed and the message it threw, if any
struct Output {
    std::string out, err, error;
};

Output run(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string error;
    try {
        f();
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::string out = testing::internal::GetCapturedStdout();
    return Output{out, testing::internal::GetCapturedStderr(), error};
}

std::vector<short> mix(int frames)
{
    std::vector<short> out(2 * frames, 0x5555);
    fill_audio(nullptr, reinterpret_cast<Uint8*>(out.data()), int(out.size() * sizeof(short)));
    return out;
}

// `frames` of output, fetched the way the device does, a tenth of a second at a time
std::vector<short> stream_frames(int frames)
{
    std::vector<short> all;
    while (int(all.size()) < 2 * frames) {
        std::vector<short> buffer = mix(DEVICE_BUFFER);
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    all.resize(2 * frames);
    return all;
}

// The first output frame at which `expected` plays whole; -1 if it never does
// within one MP3 block (what is left of the previous music may play first).
int find_start(const std::vector<short>& out, const std::vector<short>& expected)
{
    for (size_t frame = 0; frame <= MAX_BLOCK && 2 * frame + expected.size() <= out.size(); ++frame)
        if (std::equal(expected.begin(), expected.end(), out.begin() + 2 * frame))
            return int(frame);
    return -1;
}

// MPEG-1 layer III frames at 44 100 Hz in an MP3 file, counted by walking their
// headers; -1 when something else follows them
int count_frames(const std::string& bytes)
{
    const int KBPS[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    int count = 0;
    size_t i = 0;
    while (i + 4 <= bytes.size() && uint8_t(bytes[i]) == 0xff && (uint8_t(bytes[i + 1]) & 0xfe) == 0xfa &&
           (uint8_t(bytes[i + 2]) & 0x0c) == 0) {
        int bitrate = KBPS[uint8_t(bytes[i + 2]) >> 4];
        int padding = (uint8_t(bytes[i + 2]) >> 1) & 1;
        i += 144000 * bitrate / RATE + padding;
        ++count;
    }
    return i == bytes.size() ? count : -1;
}

double rms(const std::vector<short>& data, int channels, int channel, int from, int to)
{
    double sum = 0;
    for (int f = from; f < to; ++f)
        sum += double(data[size_t(f) * channels + channel]) * data[size_t(f) * channels + channel];
    return std::sqrt(sum / (to - from));
}

class Mp3 : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        ASSERT_EQ(system("command -v lame > /dev/null"), 0)
            << "lame makes this test's MP3 files: install the Debian package lame";
        music_enabled = true;
        run([] { play_music(nullptr); });
        kill_sounds();
    }
    void TearDown() override
    {
        music_enabled = true;
        run([] { play_music(nullptr); });
        kill_sounds();
    }

    // an MP3 file of the tones, one per channel, encoded at the given rate
    std::string make_mp3(const std::string& name, int rate, const std::vector<Tone>& tones,
                         float seconds)
    {
        std::string mp3 = dir.file(name + ".mp3");
        EXPECT_TRUE(write_mp3(mp3, tone_samples(rate, tones, seconds), int(tones.size()), rate,
                              "-b 128 --resample " + std::to_string(rate / 1000.0)))
            << mp3;
        return mp3;
    }
    std::string make_file(const std::string& name, const std::string& content)
    {
        dir.write(name, content);
        return dir.file(name);
    }
    Sound load(const std::string& path, Output* output = nullptr)
    {
        Sound s;
        Output o = run([&] { load_mpeg(&s, path.c_str()); });
        EXPECT_EQ(o.error, "") << path;
        if (output)
            *output = o;
        return s;
    }
    void start_music(const std::string& path)
    {
        Output o = run([&] { play_music(path.c_str()); });
        EXPECT_EQ(o.out, "playing: " + path + "\n");
        EXPECT_EQ(o.error, "");
    }
};

std::string load_lines(const std::string& path, const Sound& s)
{
    char numbers[100];
    int frames = s.channels ? int(s.data.size()) / s.channels : 0;
    snprintf(numbers, sizeof numbers, "  %d channels\n  %d samples, %.1f sec\n", s.channels,
             int(s.data.size()), frames * 0.000022675737f);
    return "loading " + path + "\n" + numbers;
}

}  // namespace

TEST(Scale, RoundsAndClipsLibmadSamplesTo16Bits)
{
    struct Case {
        int in;
        short out;
    };
    const Case cases[] = {
        {0, 0},
        {4095, 0},            // below half a step rounds down
        {4096, 1},            // half a step rounds up
        {-4096, 0},
        {-4097, -1},
        {1 << 27, 16384},     // 0.5
        {-(1 << 27), -16384},
        {(1 << 28) - 4097, 32767},
        {1 << 28, 32767},     // 1.0 clips
        {-(1 << 28), -32768},
        {INT_MAX, 32767},     // no overflow when rounding the largest values
        {INT_MIN, -32768},
    };
    for (Case c : cases)
        EXPECT_EQ(scale(c.in), c.out) << c.in;
}

TEST_F(Mp3, OneSecondEffectLoadsInMonoAndStereo)
{
    struct Case {
        const char* name;
        std::vector<Tone> tones;
    };
    const Case cases[] = {
        {"mono", {{0.5f, 440}}},
        {"stereo", {{0.5f, 440}, {0.1f, 660}}},  // a quiet right channel shows the order
    };
    std::vector<int> frame_counts;
    for (const Case& c : cases) {
        std::string path = make_mp3(c.name, RATE, c.tones, 1.0f);
        Output o;
        Sound s = load(path, &o);
        int channels = int(c.tones.size());
        ASSERT_EQ(s.channels, channels) << c.name;
        int frames = int(s.data.size()) / channels;
        frame_counts.push_back(frames);
        // lame adds its encoder delay and pads the end to whole MP3 frames
        EXPECT_GE(frames, RATE) << c.name;
        EXPECT_LE(frames, RATE + 3 * MAX_BLOCK) << c.name;
        EXPECT_EQ(frames, MAX_BLOCK * count_frames(dir.read(std::string(c.name) + ".mp3")))
            << c.name << ": every frame decoded, the last one too";
        EXPECT_EQ(o.out, load_lines(path, s));
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(s.data.capacity(), s.data.size()) << c.name << ": kept for the whole run, without spare room";
        // lame's own decoder hears its tones about 5 % quieter, too
        for (int ch = 0; ch < channels; ++ch) {
            double expected = c.tones[ch].amplitude * 32767 / std::sqrt(2.0);
            EXPECT_NEAR(rms(s.data, channels, ch, 5000, 40000), expected, expected * 0.1)
                << c.name << " channel " << ch;
        }
    }
    EXPECT_EQ(frame_counts[0], frame_counts[1]) << "same duration in mono and stereo";
}

TEST_F(Mp3, FileAtAnotherSampleRateIsRefused)
{
    std::string path = make_mp3("low", 22050, {{0.5f, 440}}, 0.5f);
    Sound s;
    Output o = run([&] { load_mpeg(&s, path.c_str()); });
    EXPECT_EQ(o.error, "Invalid samplerate: 22050");
    EXPECT_EQ(o.out, "loading " + path + "\n");
}

TEST_F(Mp3, EffectsLongerThanAMinuteAreRefused)
{
    // whole copies of a one-second file, one after the other, decode to copies x its frames
    make_mp3("second", RATE, {{0.5f, 440}}, 1.0f);
    std::string one = dir.read("second.mp3");
    int frames = int(load(dir.file("second.mp3")).data.size());
    ASSERT_GT(frames, RATE);
    int fitting = 60 * RATE / frames;
    for (int copies : {fitting, fitting + 1}) {
        std::string bytes;
        for (int i = 0; i < copies; i++)
            bytes += one;
        std::string path = dir.file("long.mp3");
        std::ofstream(path, std::ios::binary) << bytes;
        Sound s;
        Output o = run([&] { load_mpeg(&s, path.c_str()); });
        if (copies == fitting) {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(int(s.data.size()), copies * frames);
        } else {
            EXPECT_EQ(o.error, "Sound too long: " + path);
            EXPECT_TRUE(s.data.empty());
        }
    }
}

TEST_F(Mp3, UnreadableFilesAreErrors)
{
    struct Case {
        std::string path;
        std::string error;
        std::string out;
    };
    std::string missing = dir.file("missing.mp3");
    const Case cases[] = {
        {missing, "Can not open: " + missing, ""},
        {dir.path(), "unable to read from file", "loading " + dir.path() + "\n"},  // a directory
    };
    for (const Case& c : cases) {
        Sound s;
        Output o = run([&] { load_mpeg(&s, c.path.c_str()); });
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.out, c.out);
    }
}

TEST_F(Mp3, FileWithoutFramesLoadsAsAnEmptySound)
{
    for (const char* content : {"", "this is not audio, only words\n"}) {
        std::string path = make_file("words.mp3", content);
        Output o;
        Sound s = load(path, &o);
        EXPECT_EQ(s.channels, 0);
        EXPECT_TRUE(s.data.empty());
        // no division by the missing channel count
        EXPECT_EQ(o.out, "loading " + path + "\n  0 channels\n  0 samples, 0.0 sec\n");
    }
}

TEST_F(Mp3, DamagedAndForeignBytesAreSkippedSilently)
{
    std::string clean_path = make_mp3("clean", RATE, {{0.5f, 440}, {0.3f, 550}}, 1.0f);
    Sound clean = load(clean_path);
    std::string bytes = dir.read("clean.mp3");
    // garbage over the middle (never 0xff, so no false frame starts), words near the end
    for (size_t i = 0; i < 300; ++i)
        bytes[bytes.size() / 2 + i] = char(i * 37 % 255);
    bytes.insert(bytes.size() * 3 / 4, std::string(70, '-') + "foreign bytes in the stream");
    std::string damaged_path = make_file("damaged.mp3", bytes);

    Output o;
    Sound damaged = load(damaged_path, &o);
    EXPECT_EQ(o.out, load_lines(damaged_path, damaged));
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(damaged.channels, 2);
    // a few frames are lost around the damage, the rest decodes as before
    EXPECT_LE(damaged.data.size(), clean.data.size());
    EXPECT_GE(damaged.data.size(), clean.data.size() - 6 * 2 * MAX_BLOCK);
    size_t block = 2 * MAX_BLOCK;
    EXPECT_TRUE(std::equal(clean.data.begin(), clean.data.begin() + 10 * block, damaged.data.begin()));
    EXPECT_TRUE(std::equal(clean.data.end() - 5 * block, clean.data.end(), damaged.data.end() - 5 * block))
        << "decoding goes on after the damage";
}

TEST_F(Mp3, MusicLoopsWithoutAGap)
{
    std::string path = make_mp3("music", RATE, {{0.3f, 440}, {0.3f, 554}}, 0.3f);
    Sound once = load(path);
    int length = int(once.data.size()) / 2;
    start_music(path);
    EXPECT_TRUE(music_playing());
    std::vector<short> out;
    Output o = run([&] { out = stream_frames(MAX_BLOCK + 3 * length); });
    EXPECT_EQ(o.out, "");
    int start = find_start(out, once.data);
    ASSERT_GE(start, 0) << "the file does not play from its start";
    for (size_t i = 2 * start; i < out.size(); ++i)
        ASSERT_EQ(out[i], once.data[(i - 2 * start) % once.data.size()]) << "frame " << i / 2;
    EXPECT_TRUE(music_playing());
}

TEST_F(Mp3, SameTrackAgainRestartsFromItsBeginning)
{
    std::string path = make_mp3("music", RATE, {{0.3f, 440}, {0.3f, 554}}, 0.5f);
    Sound once = load(path);
    start_music(path);
    stream_frames(5000);
    start_music(path);
    std::vector<short> out = stream_frames(MAX_BLOCK + int(once.data.size()) / 2);
    EXPECT_GE(find_start(out, once.data), 0);
}

TEST_F(Mp3, MusicFollowsTheSettingAndTheStopCall)
{
    std::string path = make_mp3("music", RATE, {{0.3f, 440}, {0.3f, 554}}, 0.3f);
    music_enabled = false;
    start_music(path);
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(mix(DEVICE_BUFFER), std::vector<short>(2 * DEVICE_BUFFER, 0));

    music_enabled = true;
    start_music(path);
    kill_sounds();  // effects only
    EXPECT_TRUE(music_playing());
    std::vector<short> out = stream_frames(RATE * 3 / 10);
    EXPECT_NE(out, std::vector<short>(out.size(), 0));

    Output o = run([] { play_music(nullptr); });
    EXPECT_EQ(o.out, "playing: (none)\n");
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(mix(DEVICE_BUFFER), std::vector<short>(2 * DEVICE_BUFFER, 0));
}

TEST_F(Mp3, ErrorWhileStreamingStopsOnlyTheMusic)
{
    struct Case {
        std::string path;
        const char* line;
    };
    const Case cases[] = {
        {make_mp3("low", 22050, {{0.5f, 440}, {0.5f, 440}}, 0.3f),
         "ERROR in audio fill: Invalid samplerate: 22050\n"},
        // rewinding a file without frames would spin for ever under the audio lock
        {make_file("words.mp3", "no frames here\n"), "ERROR in audio fill: no MP3 frame in music file\n"},
    };
    Sound beep;
    beep.channels = 1;
    for (int i = 0; i < 3000; ++i)
        beep.data.push_back(short(i + 1));
    for (const Case& c : cases) {
        start_music(c.path);
        play_sound(&beep, 0);
        std::vector<short> out;
        Output o = run([&] { out = mix(DEVICE_BUFFER); });
        EXPECT_EQ(o.out, c.line);
        EXPECT_FALSE(music_playing());
        // the effect plays on through the buffer (past what is left of an earlier music block)
        for (int f = MAX_BLOCK; f < 3000; ++f)
            ASSERT_EQ(out[2 * f], f + 1) << c.path << " frame " << f;
        EXPECT_EQ(out[2 * 3000], 0);
    }
}

TEST_F(Mp3, JunkMusicIsSearchedAShareAtATimeThenGivenUp)
{
    // every byte looks like the start of a frame header and none is one
    const size_t JUNK = 8 << 20;  // bytes
    std::string path = make_file("junk.mp3", std::string(JUNK, '\xff'));
    start_music(path);
    // the offset the music's file has been read to, from the descriptor that names it
    auto read_offset = [&path] {
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(fd.path(), error) != path)
                continue;
            std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
            std::string key;
            long long pos = -1;
            info >> key >> pos;
            return pos;
        }
        return -1LL;
    };
    // one callback holds the audio lock for a share of the file, not for a
    // search of all of it: the music is still on, read a little way
    std::vector<short> out;
    Output o = run([&] { out = mix(DEVICE_BUFFER); });
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(music_playing());
    long long offset = read_offset();
    EXPECT_GT(offset, 0);
    EXPECT_LE(offset, 1 << 20);
    // the following callbacks go on through the file in silence, then give it up
    std::string log = o.out;
    bool silent = std::all_of(out.begin(), out.end(), [](short v) { return v == 0; });
    for (size_t callback = 1; music_playing() && callback < JUNK / 4096; callback++) {
        o = run([&] { out = mix(DEVICE_BUFFER); });
        log += o.out;
        silent = silent && std::all_of(out.begin(), out.end(), [](short v) { return v == 0; });
    }
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(log, "ERROR in audio fill: no MP3 frame in music file\n");
    EXPECT_TRUE(silent);
}

TEST_F(Mp3, MonoMusicLoopsOnBothSides)
{
    std::string path = make_mp3("mono", RATE, {{0.5f, 440}}, 0.3f);
    Sound once = load(path);
    ASSERT_EQ(once.channels, 1);
    std::vector<short> both;
    for (short sample : once.data)
        both.insert(both.end(), {sample, sample});
    start_music(path);
    std::vector<short> out;
    Output o = run([&] { out = stream_frames(MAX_BLOCK + 2 * int(once.data.size())); });
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(music_playing());
    int start = find_start(out, both);
    ASSERT_GE(start, 0) << "the file does not play from its start on both sides";
    for (size_t i = 2 * start; i < out.size(); ++i)
        ASSERT_EQ(out[i], both[(i - 2 * start) % both.size()]) << "frame " << i / 2;
}

TEST_F(Mp3, MissingMusicFileStopsTheMusicAndFreesTheAudioLock)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    Output o = run(init_sound);
    ASSERT_EQ(o.err, "");
    std::string path = make_mp3("music", RATE, {{0.3f, 440}, {0.3f, 554}}, 0.3f);
    start_music(path);

    std::string missing = dir.file("missing.mp3");
    o = run([&] { play_music(missing.c_str()); });
    EXPECT_EQ(o.error, "Can not open: " + missing);
    EXPECT_EQ(o.out, "playing: " + missing + "\n");
    EXPECT_FALSE(music_playing());

    // the audio thread would wait for this lock: another thread must get it
    std::atomic<bool> locked{false};
    std::thread other([&] {
        SDL_LockAudio();
        SDL_UnlockAudio();
        locked = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!locked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (locked) {
        other.join();
    } else {
        other.detach();
        ADD_FAILURE() << "play_music kept the audio lock after throwing";
    }
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
