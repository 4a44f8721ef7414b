// fuzz_music.cpp: a music file, damaged or hostile, streamed from the audio
// callback as the game plays it, through its end and back to its start. The
// callbacks are shorter than the device's, so that an input costs a few
// frames of decoding; each still has the whole reading allowance.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "scratch_file.h"

namespace {

const int CALLBACKS = 8;          // about 0.2 seconds of sound, 7 MP3 frames
const int CALLBACK_BYTES = 4096;  // 1024 stereo frames of 16 bits

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = write_scratch_file("fuzz.mp3", data, size);
    if (path.empty())
        return 0;
    music_enabled = true;
    play_music(path.c_str());
    std::vector<Uint8> buffer(CALLBACK_BYTES);
    for (int i = 0; i < CALLBACKS && music_playing(); i++)
        fill_audio(nullptr, buffer.data(), int(buffer.size()));
    play_music(nullptr);
    return 0;
}
