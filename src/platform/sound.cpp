// sound.cpp: the mixer in the audio callback, the effects it plays, MP3
// decoding with libmad and the background music streamed from the callback
//
// Sections: the callback's mixing; the decoder; the device and the effects
// list; loading effects and playing music.
#include "platform/sound.h"

#include <mad.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

Sound motor_sound;
Sound cutting_sound;
Sound lightsaber_hit;
Sound lightsaber_always;
Sound sanding;

void load_shared_sounds()
{
    load_mpeg(&motor_sound, "motor.mp3");
    load_mpeg(&cutting_sound, "cutting.mp3");
    load_mpeg(&lightsaber_hit, "lightsaberhit.mp3");
    load_mpeg(&lightsaber_always, "lightsaberalways.mp3");
    load_mpeg(&sanding, "sanding.mp3");
}

Sound* sound_effect(const char* file)
{
    // a map: an entry never moves, and the mixer may be playing it
    static std::map<std::string, Sound> effects;
    auto found = effects.find(file);
    if (found != effects.end())
        return &found->second;
    Sound loaded;
    load_mpeg(&loaded, file);
    return &(effects[file] = std::move(loaded));
}

bool music_enabled = true;

namespace {

const int SAMPLE_RATE = 44100;                                // sample frames per second
const int DEVICE_CHANNELS = 2;                                // the mixer always makes stereo
// sample frames per callback, about a tenth of a second; SDL wants a power of
// two, and its SDL 2 based build overruns its buffer with anything else
const int DEVICE_BUFFER = 4096;
const int FRAME_BYTES = DEVICE_CHANNELS * sizeof(short);      // bytes per output frame
const int CHUNK = 256;                                        // sample frames summed per pass
const size_t WINDOW = 4096;                                   // bytes of MP3 data libmad sees
const float SECONDS_PER_FRAME = 0.000022675737f;              // seconds, 1 / 44 100
// An effect is decoded whole and kept for the run: a file that decodes to more
// than this is refused rather than allowed to take the handheld's memory.
const size_t MAX_EFFECT_FRAMES = 60 * SAMPLE_RATE;            // sample frames, a minute
// Bytes of a music file one callback may read. A callback plays four frames,
// a few kilobytes; junk between frames is scanned under the audio lock, so a
// long stretch of it is crossed a share per callback, in silence, instead of
// holding the lock until the whole file has been searched.
const size_t MUSIC_READ_PER_CALLBACK = 64 * 1024;
// what Decoder::read returns when its reading allowance ran out before a frame
const int NO_FRAME_YET = -1;

// one effect being played
struct Playing {
    const Sound* sound;
    unsigned int pos;  // index into sound->data of the next sample to mix
    int loops;         // repeats still to play after this pass; -1 for ever
};

// SDL's audio lock for one scope, so that a throw never leaves it taken
class AudioLock {
public:
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// A streaming MP3 decoder over one file: each read gives the PCM of one frame.
class Decoder {
public:
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder();

    // Decode from the start of the file at path, or with null from the start of
    // the open file. Throws "Can not open: " + path, leaving no file open.
    void open(const char* path);
    void close();
    // The next frame into out, interleaved; returns its channel count, 0 at the
    // end, NO_FRAME_YET when the allowance ran out first (the next read goes on).
    int read(std::vector<short>& out);
    bool has_file() const { return file != nullptr; }
    // whether a frame was decoded since the file was opened or rewound
    bool found_frame() const { return decoded; }
    // bytes the reads may take from the file from now on, about: a frame under way
    // may take a window more; unlimited until this is called
    void allow(size_t bytes) { allowance = bytes; }

private:
    bool initialized = false;  // stream, frame and synth are set up
    FILE* file = nullptr;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    // file bytes not yet consumed, with room behind them for libmad's guard
    unsigned char buffer[WINDOW + MAD_BUFFER_GUARD];
    size_t length = 0;
    size_t allowance = SIZE_MAX;
    bool decoded = false;

    void finish_records();
    void open_file(const char* path);
    void rewind();
    void drop_consumed();
    size_t refill();
    void hand_over(size_t available);
    void check_recoverable() const;
    int convert(std::vector<short>& out) const;
};

std::vector<Playing> playing;  // in the order they were started
Decoder music;                 // playing exactly while it has a file
std::vector<short> music_data; // the decoded music block being played; keeps its capacity
size_t music_pos = 0;          // index of the next sample pair in music_data

// ---- the callback's mixing ----

short clip(int v) { return short(std::clamp(v, -32768, 32767)); }

// each sample of a mono block twice, left and right, in place
void spread_mono(std::vector<short>& block)
{
    size_t n = block.size();
    block.resize(2 * n);
    for (size_t i = n; i-- > 0;)
        block[2 * i] = block[2 * i + 1] = block[i];
}

// Replace music_data with the next block, made stereo, from the top of the
// file at its end. False when this callback's reading allowance is spent first.
bool next_music_block()
{
    int channels;
    while ((channels = music.read(music_data)) == 0) {
        // a file without a single frame would otherwise be rewound for ever
        if (!music.found_frame())
            throw std::runtime_error("no MP3 frame in music file");
        music.open(nullptr);
    }
    if (channels == NO_FRAME_YET)
        return false;
    // a mono file, or a mono frame in a stereo one, is heard on both sides
    if (channels == 1)
        spread_mono(music_data);
    music_pos = 0;
    return true;
}

// Fill sums (left, right, ...) with the next frames of the music, zeros once it
// is off. A decoding error stops the music; the effects go on.
void music_frames(int* sums, int frames)
{
    int f = 0;
    try {
        while (f < frames && music.has_file()) {
            if (music_pos >= music_data.size() && !next_music_block())
                break;
            int n = int(std::min<size_t>(frames - f, (music_data.size() - music_pos) / 2));
            const short* block = music_data.data() + music_pos;
            std::copy(block, block + 2 * n, sums + 2 * f);
            music_pos += 2 * n;
            f += n;
        }
    } catch (const std::exception& e) {
        printf("ERROR in audio fill: %s\n", e.what());
        music.close();
    }
    std::fill(sums + 2 * f, sums + 2 * frames, 0);
}

void add_samples(const short* data, unsigned int channels, int* sums, int frames)
{
    if (channels == 2) {
        for (int i = 0; i < 2 * frames; ++i)
            sums[i] += data[i];
        return;
    }
    // mono is heard equally on both sides
    for (int i = 0; i < frames; ++i) {
        sums[2 * i] += data[i];
        sums[2 * i + 1] += data[i];
    }
}

// Add up to `frames` frames of p; false when p has ended (its last frame is added).
bool add_effect(Playing& p, int* sums, int frames)
{
    const short* data = p.sound->data.data();
    unsigned int size = p.sound->data.size();
    unsigned int channels = p.sound->channels;
    // an empty sound ends at once; a stray half frame at the end is never read
    if (channels == 0 || p.pos + channels > size)
        return false;
    for (int f = 0; f < frames;) {
        int n = int(std::min<unsigned int>(frames - f, (size - p.pos) / channels));
        add_samples(data + p.pos, channels, sums + 2 * f, n);
        p.pos += n * channels;
        f += n;
        if (p.pos + channels <= size)
            continue;
        if (p.loops == 0)
            return false;
        if (p.loops > 0)
            p.loops--;
        p.pos = 0;
    }
    return true;
}

void add_effects(int* sums, int frames)
{
    for (size_t i = 0; i < playing.size();) {
        if (add_effect(playing[i], sums, frames))
            ++i;
        else
            playing.erase(playing.begin() + i);
    }
}

// ---- the decoder ----

Decoder::~Decoder()
{
    close();
    finish_records();
}

void Decoder::finish_records()
{
    if (!initialized)
        return;
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    initialized = false;
}

void Decoder::open(const char* path)
{
    finish_records();
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    initialized = true;
    // Bytes left over from another file (or from the end of this one) would be
    // decoded first: old music after a switch, or a frame glued from two files.
    length = 0;
    decoded = false;
    if (path)
        open_file(path);
    else
        rewind();
}

void Decoder::open_file(const char* path)
{
    close();
    file = fopen(path, "rb");
    if (!file)
        throw std::runtime_error(std::string("Can not open: ") + path);
}

void Decoder::rewind()
{
    FILE* f = file;
    assert(f);
    fseek(f, 0, SEEK_SET);
}

void Decoder::close()
{
    if (file)
        fclose(file);
    file = nullptr;
}

// drop the bytes before the frame that libmad will look at next
void Decoder::drop_consumed()
{
    if (!stream.next_frame)
        return;
    size_t used = std::min<size_t>(stream.next_frame - buffer, length);
    memmove(buffer, buffer + used, length - used);
    length -= used;
}

// Top the window up from the file; returns how many bytes libmad may look at.
size_t Decoder::refill()
{
    if (length < WINDOW) {
        size_t got = fread(buffer + length, 1, WINDOW - length, file);
        length += got;
        allowance -= std::min(allowance, got);
    }
    if (ferror(file))
        throw std::runtime_error("unable to read from file");
    if (!feof(file))
        return length;
    // libmad takes a frame only when 8 more bytes follow it: without these
    // zeros the last frame of every file would be lost
    memset(buffer + length, 0, MAD_BUFFER_GUARD);
    return length + MAD_BUFFER_GUARD;
}

// Hand the window to libmad, keeping its sync state: after an error it then
// looks for a frame start that another frame follows, instead of trusting the
// next bytes that happen to look like a header and jumping by their length.
void Decoder::hand_over(size_t available)
{
    int sync = stream.sync;
    mad_stream_buffer(&stream, buffer, available);
    stream.sync = sync;
}

void Decoder::check_recoverable() const
{
    if (!MAD_RECOVERABLE(stream.error))
        throw std::runtime_error(std::string("MAD error: ") + mad_stream_errorstr(&stream));
}

int Decoder::convert(std::vector<short>& out) const
{
    const mad_pcm& pcm = synth.pcm;
    int channels = pcm.channels;
    out.resize(size_t(channels) * pcm.length);
    for (unsigned int i = 0; i < pcm.length; ++i) {
        out[i * channels] = scale(pcm.samples[0][i]);
        if (channels == 2)
            out[2 * i + 1] = scale(pcm.samples[1][i]);
    }
    return channels;
}

int Decoder::read(std::vector<short>& out)
{
    for (;;) {
        if (allowance == 0)
            return NO_FRAME_YET;
        drop_consumed();
        size_t available = refill();
        // the guard alone would be skipped byte by byte for ever
        if (length == 0)
            return 0;
        hand_over(available);
        if (mad_header_decode(&frame.header, &stream) != 0) {
            // Too little data for a frame. The window is full on every call, so
            // this is the end once the file is; before that, a stretch without
            // any frame start, which libmad has just consumed.
            if (stream.error == MAD_ERROR_BUFLEN) {
                if (feof(file))
                    return 0;
                continue;
            }
            check_recoverable();
            continue;
        }
        // damaged or foreign bytes end up here as recoverable errors and are skipped
        if (mad_frame_decode(&frame, &stream) != 0) {
            check_recoverable();
            continue;
        }
        mad_synth_frame(&synth, &frame);
        decoded = true;
        if (synth.pcm.samplerate != SAMPLE_RATE)
            throw std::runtime_error("Invalid samplerate: " + std::to_string(synth.pcm.samplerate));
        return convert(out);
    }
}

float duration(int values, int channels)
{
    return channels ? (values / channels) * SECONDS_PER_FRAME : 0;
}

}  // namespace

// ---- the device and the effects list ----

void init_sound()
{
    printf("init_sound()\n");
    SDL_AudioSpec wanted = {};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = DEVICE_CHANNELS;
    wanted.samples = DEVICE_BUFFER;
    wanted.callback = fill_audio;
    // With no format to receive, SDL converts whatever the device grants from
    // this one, which is the only format the mixer makes. It starts paused.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        fprintf(stderr, "WARNING: Unable to open audio: %s\n", SDL_GetError());
        return;
    }
    printf("  sound ready, %d Hz\n", wanted.freq);
}

void play_sound(const Sound* s, int loops)
{
    AudioLock lock;
    playing.push_back(Playing{s, 0, loops});
}

void stop_sound(const Sound* s)
{
    AudioLock lock;
    playing.erase(std::remove_if(playing.begin(), playing.end(),
                                 [s](const Playing& p) { return p.sound == s; }),
                  playing.end());
}

bool sound_playing(const Sound* s)
{
    AudioLock lock;
    return std::any_of(playing.begin(), playing.end(), [s](const Playing& p) { return p.sound == s; });
}

void kill_sounds()
{
    AudioLock lock;
    playing.clear();
}

void fill_audio(void*, Uint8* stream, int len)
{
    if (!music.has_file() && playing.empty()) {
        memset(stream, 0, len);
        return;
    }
    short* out = reinterpret_cast<short*>(stream);
    int frames = len / FRAME_BYTES;
    music.allow(MUSIC_READ_PER_CALLBACK);
    int sums[2 * CHUNK];  // 32 bits, so that loud overlaps clip instead of wrapping
    for (int done = 0; done < frames; done += CHUNK) {
        int n = std::min(CHUNK, frames - done);
        music_frames(sums, n);
        add_effects(sums, n);
        for (int i = 0; i < 2 * n; ++i)
            out[2 * done + i] = clip(sums[i]);
    }
    // SDL asks for whole frames; a stray tail is silence
    memset(stream + frames * FRAME_BYTES, 0, len % FRAME_BYTES);
}

// ---- loading effects and playing music ----

short scale(int s)
{
    // in 64 bits, so that rounding the largest samples cannot overflow
    long long v = std::clamp(s + 4096LL, -(1LL << 28), (1LL << 28) - 1);
    return short(v >> 13);
}

void load_mpeg(Sound* s, const char* path)
{
    Decoder decoder;
    decoder.open(path);
    printf("loading %s\n", path);
    s->data.clear();
    s->channels = 0;
    std::vector<short> block;
    while (int channels = decoder.read(block)) {
        s->data.insert(s->data.end(), block.begin(), block.end());
        s->channels = channels;
        if (s->data.size() / channels > MAX_EFFECT_FRAMES) {
            std::vector<short>().swap(s->data);
            throw std::runtime_error(std::string("Sound too long: ") + path);
        }
    }
    // kept for the whole run: the room the blocks grew it by would be waste
    s->data.shrink_to_fit();
    int values = int(s->data.size());
    printf("  %d channels\n", s->channels);
    printf("  %d samples, %.1f sec\n", values, duration(values, s->channels));
}

void play_music(const char* path)
{
    printf("playing: %s\n", path ? path : "(none)");
    AudioLock lock;
    if (!path)
        music.close();
    else if (music_enabled)
        music.open(path);
}

bool music_playing()
{
    AudioLock lock;
    return music.has_file();
}
