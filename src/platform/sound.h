// sound.h: the software mixer with its sound effects, MP3 decoding, and the
// background music streamed from the audio callback
#pragma once

#include <SDL/SDL.h>

#include <vector>

// A decoded effect: 16-bit samples, 44 100 frames per second, interleaved
// left, right when stereo. Must not change while an entry plays it.
struct Sound {
    std::vector<short> data;
    int channels = 0;  // 1 or 2; 0 until something was decoded into it
};

// the effects that the whole game shares, decoded at start-up
extern Sound motor_sound;
extern Sound cutting_sound;
extern Sound lightsaber_hit;
extern Sound lightsaber_always;
extern Sound sanding;
// decode those from the current directory; throws as load_mpeg
void load_shared_sounds();

// The effect of that file in the current directory, decoded by the first call
// for the name (which prints load_mpeg's line) and the same Sound afterwards;
// a failed decode throws as load_mpeg and is tried again by the next call.
Sound* sound_effect(const char* file);

// the player's music setting: while false, play_music starts nothing
extern bool music_enabled;

// ---- mixer ----

// Open the device paused: 44 100 Hz, 16-bit stereo, 4096 frames per callback.
// Without a device it warns on stderr and the game runs silent.
void init_sound();
// start s from its beginning: loops 0 plays it once, n > 0 plays it n + 1 times, -1 until stopped
void play_sound(const Sound* s, int loops);
// stop every playing instance of s
void stop_sound(const Sound* s);
// whether an instance of s is playing (or waits for its first mixed frame)
bool sound_playing(const Sound* s);
// stop every effect; the music goes on
void kill_sounds();
// The audio callback: mixes the music and the effects into len bytes of
// 16-bit stereo frames. Needs the audio lock (SDL holds it for its own calls).
void fill_audio(void* userdata, Uint8* stream, int len);

// ---- MP3 and music ----

// a libmad sample (1.0 = 2^28) rounded and clipped to 16 bits
short scale(int s);
// Decode the whole MP3 file into s, which must not be playing. Throws
// runtime_error "Can not open: ", "MAD error: ", "Invalid samplerate: ",
// "unable to read from file" or, past a minute of sound, "Sound too long: ".
void load_mpeg(Sound* s, const char* path);
// Loop the MP3 file as background music if music_enabled, a mono file on both
// sides; null stops the music. Throws "Can not open: " + path, and the music
// is then stopped.
void play_music(const char* path);
// true while a music file is open, i.e. streamed by the callback
bool music_playing();
