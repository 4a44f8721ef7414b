// fuzz_settings.cpp: the settings file's text, whatever bytes a player or a
// broken disk left in it
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/settings.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    music_enabled = true;
    apply_settings_text(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
