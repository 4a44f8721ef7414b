// sound.cpp: the mixer in the audio callback, the effects it plays, MP3
// decoding with libmad and the background music streamed from the callback
//
// Sections: the device and the effects list; the callback; the decoder;
// loading effects and playing music.
#include "sound.h"

#include <mad.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

Sound motor_sound;
Sound cutting_sound;
Sound lightsaber_hit;
Sound lightsaber_always;
Sound sanding;

bool music_enabled = true;

namespace {

const int SAMPLE_RATE = 44100;                                // sample frames per second
const int DEVICE_CHANNELS = 2;                                // the mixer always makes stereo
const int DEVICE_BUFFER = 4410;                               // sample frames per callback
const int FRAME_BYTES = DEVICE_CHANNELS * sizeof(short);      // bytes per output frame
const size_t WINDOW = 4096;                                   // bytes of MP3 data libmad sees
const float SECONDS_PER_FRAME = 0.000022675737f;              // seconds, 1 / 44 100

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
    // The next frame into out, interleaved; returns its channel count, 0 at the end.
    int read(std::vector<short>& out);
    bool has_file() const { return file != nullptr; }

private:
    bool initialized = false;  // stream, frame and synth are set up
    FILE* file = nullptr;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    // file bytes not yet consumed, with room behind them for libmad's guard
    unsigned char buffer[WINDOW + MAD_BUFFER_GUARD];
    size_t length = 0;

    void finish_records();
    void open_file(const char* path);
    void rewind();
    void drop_consumed();
    size_t refill();
    void check_recoverable() const;
    int convert(std::vector<short>& out) const;
};

std::vector<Playing> playing;  // in the order they were started
Decoder music;                 // playing exactly while it has a file
std::vector<short> music_data; // the decoded music block being played; keeps its capacity
size_t music_pos = 0;          // index of the next sample pair in music_data

// ---- the callback ----

short clip(int v) { return short(std::clamp(v, -32768, 32767)); }

// Replace music_data with the next stereo block, from the top of the file at its end.
void next_music_block()
{
    int channels = music.read(music_data);
    if (channels == 0) {
        music.open(nullptr);
        channels = music.read(music_data);
    }
    // a file without a single frame would otherwise be rewound for ever under the lock
    if (channels == 0)
        throw std::runtime_error("no MP3 frame in music file");
    assert(channels == 2);
    music_pos = 0;
}

// Add the next music frame; a decoding error stops the music, effects go on.
void add_music(int& left, int& right)
{
    try {
        if (music_pos >= music_data.size())
            next_music_block();
    } catch (const std::exception& e) {
        printf("ERROR in audio fill: %s\n", e.what());
        music.close();
        return;
    }
    left += music_data[music_pos];
    right += music_data[music_pos + 1];
    music_pos += 2;
}

// Add one frame of p; false when p has ended (its last frame is still added).
bool add_effect(Playing& p, int& left, int& right)
{
    const std::vector<short>& data = p.sound->data;
    unsigned int channels = p.sound->channels;
    // an empty sound, or a stray half frame at the end, is never read
    if (channels == 0 || p.pos + channels > data.size())
        return false;
    short v = data[p.pos];
    left += v;
    right += channels == 2 ? data[p.pos + 1] : v;
    p.pos += channels;
    if (p.pos + channels <= data.size())
        return true;
    if (p.loops == 0)
        return false;
    if (p.loops > 0)
        p.loops--;
    p.pos = 0;
    return true;
}

void add_effects(int& left, int& right)
{
    for (size_t i = 0; i < playing.size();) {
        if (add_effect(playing[i], left, right))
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
    if (length < WINDOW)
        length += fread(buffer + length, 1, WINDOW - length, file);
    if (ferror(file))
        throw std::runtime_error("unable to read from file");
    if (!feof(file))
        return length;
    // libmad takes a frame only when 8 more bytes follow it: without these
    // zeros the last frame of every file would be lost
    memset(buffer + length, 0, MAD_BUFFER_GUARD);
    return length + MAD_BUFFER_GUARD;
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
        drop_consumed();
        size_t available = refill();
        mad_stream_buffer(&stream, buffer, available);
        // the window is full on every call, so too short a buffer means the data is used up
        if (mad_header_decode(&frame.header, &stream) != 0) {
            if (stream.error == MAD_ERROR_BUFLEN)
                return 0;
            check_recoverable();
            continue;
        }
        // damaged or foreign bytes end up here as recoverable errors and are skipped
        if (mad_frame_decode(&frame, &stream) != 0) {
            check_recoverable();
            continue;
        }
        mad_synth_frame(&synth, &frame);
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
    for (int i = 0; i < frames; ++i) {
        int left = 0, right = 0;
        if (music.has_file())
            add_music(left, right);
        add_effects(left, right);
        out[2 * i] = clip(left);
        out[2 * i + 1] = clip(right);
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
    }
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
