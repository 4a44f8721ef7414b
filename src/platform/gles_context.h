// gles_context.h: GL ES contexts for SDL 1.2 windows, over EGL on the X11
// window that SDL creates. This is our own code, not an outside library: the
// SDL_GLES_* names are those of the handheld's GL ES extension to SDL, which
// the game was written against, so the rest of the game calls it by them.
#pragma once

#include <SDL/SDL.h>

enum SDL_GLES_Attr {
    SDL_GLES_BUFFER_SIZE = 0,
    SDL_GLES_RED_SIZE,
    SDL_GLES_GREEN_SIZE,
    SDL_GLES_BLUE_SIZE,
    SDL_GLES_ALPHA_SIZE,
    SDL_GLES_LUMINANCE_SIZE,
    SDL_GLES_DEPTH_SIZE,  // 6
    SDL_GLES_STENCIL_SIZE,
    SDL_GLES_NUM_ATTRS
};

struct SDL_GLES_Context;

// Start EGL for GL ES major version `version` (1: ES 1.1) on SDL's X11 display.
// Call after SDL_Init(SDL_INIT_VIDEO) and before the first SDL_SetVideoMode.
// Returns 0, or -1 with SDL_GetError() saying why.
int SDL_GLES_Init(Uint32 version);
// Request a config attribute for the context made next; -1 for an unknown attribute.
// Sizes are the least accepted; the depth buffer is 24 bits wherever the
// window's visual offers one, whatever smaller depth was asked for.
int SDL_GLES_SetAttribute(SDL_GLES_Attr attr, int value);
// Create the context for the current SDL window's visual; null (with SDL_GetError()) on failure.
SDL_GLES_Context* SDL_GLES_CreateContext();
// Make the context current on the current SDL window, creating a new EGL surface
// when the window has changed. Returns 0, or -1 with SDL_GetError() saying why.
int SDL_GLES_MakeCurrent(SDL_GLES_Context* context);
// show the frame drawn into the current surface
void SDL_GLES_SwapBuffers();
