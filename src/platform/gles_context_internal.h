// gles_context_internal.h: how the GL ES layer picks its EGL config, kept out
// of gles_context.h; only the layer and its tests include this header.
#pragma once

// the depth buffer taken wherever the window's visual offers one
const int SDL_GLES_DEEP_DEPTH_BITS = 24;

// what the choice of a config looks at
struct SDL_GLES_ConfigTraits {
    int depth;        // bits of the depth buffer
    unsigned visual;  // the X visual the config draws to
};

// The index of the config to use among `count` configs that meet the
// requested sizes, in EGL's order: one of the window's `visual` with a depth
// of at least SDL_GLES_DEEP_DEPTH_BITS, else the first of that visual, else 0.
int SDL_GLES_PickConfig(const SDL_GLES_ConfigTraits* configs, int count, unsigned visual);
