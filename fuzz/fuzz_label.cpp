// fuzz_label.cpp: a label made from text a server sent (names, error reasons):
// cut to its bounds, rendered line by line with the game's font and outlined.
// There is no GL context: the texture upload at the end goes nowhere, the
// rendering and the outline before it are what is fuzzed.
#include <SDL/SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "render/gl.h"

namespace {

const int FONT_SIZE = 12;  // points, as the game opens it

TTF_Font* game_font()
{
    static TTF_Font* font = [] {
        std::string here = __FILE__;
        std::string path = here.substr(0, here.rfind('/')) + "/../data/Vera.ttf";
        if (TTF_Init() != 0)
            return static_cast<TTF_Font*>(nullptr);
        return TTF_OpenFont(path.c_str(), FONT_SIZE);
    }();
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TTF_Font* font = game_font();
    if (!font) {
        fprintf(stderr, "fuzz_label: the game's font data/Vera.ttf cannot be opened\n");
        abort();
    }
    Text label;
    label.init(font, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
