// gles_context.cpp: one GL ES context kept for the whole run, and an EGL window surface
// for whichever X11 window SDL 1.2 currently shows
#include "platform/gles_context.h"
#include "platform/gles_context_internal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

struct SDL_GLES_Context {
    EGLContext context;
    EGLConfig config;
};

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLSurface surface = EGL_NO_SURFACE;
Window surface_window = 0;
int gles_version = 1;
int attributes[SDL_GLES_NUM_ATTRS] = {0, 0, 0, 0, 0, 0, 16, 0};

const EGLint CONFIG_KEYS[SDL_GLES_NUM_ATTRS] = {
    EGL_BUFFER_SIZE, EGL_RED_SIZE,       EGL_GREEN_SIZE, EGL_BLUE_SIZE,
    EGL_ALPHA_SIZE,  EGL_LUMINANCE_SIZE, EGL_DEPTH_SIZE, EGL_STENCIL_SIZE};

// Under the SDL 1.2 compatibility library, SDL 2 shows the 1.2 screen surface
// through its GL renderer on this thread. A thread has GL current through one
// window-system API at a time: while our EGL context is current that renderer's
// glXMakeCurrent fails, and the GL calls it makes anyway (on a resize it deletes
// and recreates its texture) land in our context and delete our textures.
// These SDL 2 hints keep its presentation off GL; classic SDL 1.2 ignores them.
// A user's own value is overridden, since any GL presentation breaks ours.
void keep_sdl_presentation_off_gl()
{
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

int egl_error(const char* what)
{
    SDL_SetError("%s failed (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return -1;
}

// SDL's X11 connection and window; false when SDL does not draw through X11
// (for example a compatibility build that fell back to an offscreen driver).
bool get_x11_info(Display** x_display, Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) {
        char driver[32] = "none";
        SDL_VideoDriverName(driver, sizeof driver);
        SDL_SetError("No X11 window to draw in (SDL video driver: %s)", driver);
        return false;
    }
    *x_display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

// The traits of every config that meets the requested sizes, in EGL's order.
std::vector<SDL_GLES_ConfigTraits> config_traits(const EGLConfig* configs, int count)
{
    std::vector<SDL_GLES_ConfigTraits> traits(size_t(count), SDL_GLES_ConfigTraits{0, 0});
    for (int i = 0; i < count; i++) {
        EGLint depth = 0, visual = 0;
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
        traits[size_t(i)] = SDL_GLES_ConfigTraits{int(depth), unsigned(visual)};
    }
    return traits;
}

bool choose_config(Display* x_display, Window window, EGLConfig* config)
{
    EGLint wanted[2 * SDL_GLES_NUM_ATTRS + 5];
    int n = 0;
    wanted[n++] = EGL_SURFACE_TYPE;
    wanted[n++] = EGL_WINDOW_BIT;
    wanted[n++] = EGL_RENDERABLE_TYPE;
    wanted[n++] = EGL_OPENGL_ES_BIT;
    for (int i = 0; i < SDL_GLES_NUM_ATTRS; i++)
        if (attributes[i] > 0) {
            wanted[n++] = CONFIG_KEYS[i];
            wanted[n++] = attributes[i];
        }
    wanted[n] = EGL_NONE;

    // every config that meets the request: the deep one for the visual may lie far down the list
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0)
        return egl_error("eglChooseConfig") == 0;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, wanted, configs.data(), count, &count) || count <= 0)
        return egl_error("eglChooseConfig") == 0;

    XWindowAttributes window_attributes;
    unsigned visual = 0;
    if (window && XGetWindowAttributes(x_display, window, &window_attributes))
        visual = unsigned(XVisualIDFromVisual(window_attributes.visual));
    std::vector<SDL_GLES_ConfigTraits> traits = config_traits(configs.data(), count);
    *config = configs[SDL_GLES_PickConfig(traits.data(), count, visual)];
    return true;
}

}  // namespace

// The config must match the visual that SDL gave the window, or the surface
// cannot be created on it. Among the matches, a deep depth buffer resolves the
// room's far walls, which flicker with 16 bits, so it is taken where the visual
// offers one; else the first match (EGL lists the smallest depth that meets
// the request first); with no match at all, the first config.
int SDL_GLES_PickConfig(const SDL_GLES_ConfigTraits* configs, int count, unsigned visual)
{
    int first = -1;
    for (int i = 0; i < count; i++) {
        if (configs[i].visual != visual)
            continue;
        if (configs[i].depth >= SDL_GLES_DEEP_DEPTH_BITS)
            return i;
        if (first < 0)
            first = i;
    }
    return std::max(first, 0);
}

int SDL_GLES_Init(Uint32 version)
{
    Display* x_display;
    Window window;
    // SDL 2 picks its presentation when the first video mode is set
    if (SDL_GetVideoSurface()) {
        SDL_SetError("SDL_GLES_Init must come before the first SDL_SetVideoMode");
        return -1;
    }
    keep_sdl_presentation_off_gl();
    if (!get_x11_info(&x_display, &window))
        return -1;
    display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x_display, nullptr);
    if (display == EGL_NO_DISPLAY)
        return egl_error("eglGetPlatformDisplay");
    if (!eglInitialize(display, nullptr, nullptr))
        return egl_error("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return egl_error("eglBindAPI");
    gles_version = int(version);
    return 0;
}

int SDL_GLES_SetAttribute(SDL_GLES_Attr attr, int value)
{
    if (attr < 0 || attr >= SDL_GLES_NUM_ATTRS) {
        SDL_SetError("Unknown GLES attribute %d", int(attr));
        return -1;
    }
    attributes[attr] = value;
    return 0;
}

SDL_GLES_Context* SDL_GLES_CreateContext()
{
    Display* x_display;
    Window window;
    if (display == EGL_NO_DISPLAY) {
        SDL_SetError("SDL_GLES_Init has not succeeded");
        return nullptr;
    }
    if (!get_x11_info(&x_display, &window))
        return nullptr;
    EGLConfig config;
    if (!choose_config(x_display, window, &config))
        return nullptr;
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, gles_version, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) {
        egl_error("eglCreateContext");
        return nullptr;
    }
    return new SDL_GLES_Context{context, config};
}

int SDL_GLES_MakeCurrent(SDL_GLES_Context* context)
{
    Display* x_display;
    Window window;
    if (!context) {
        SDL_SetError("No GLES context");
        return -1;
    }
    if (!get_x11_info(&x_display, &window))
        return -1;
    if (surface != EGL_NO_SURFACE && window != surface_window) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display, surface);
        surface = EGL_NO_SURFACE;
    }
    if (surface == EGL_NO_SURFACE) {
        surface = eglCreateWindowSurface(display, context->config, EGLNativeWindowType(window), nullptr);
        if (surface == EGL_NO_SURFACE)
            return egl_error("eglCreateWindowSurface");
        surface_window = window;
    }
    if (!eglMakeCurrent(display, surface, surface, context->context))
        return egl_error("eglMakeCurrent");
    return 0;
}

void SDL_GLES_SwapBuffers()
{
    eglSwapBuffers(display, surface);
}
