// first_swap.cpp: an LD_PRELOAD shim for measuring start-up: it passes every
// eglSwapBuffers through and, after the first one has returned, writes the
// CLOCK_MONOTONIC time in nanoseconds to the file named by FIRST_SWAP_FILE
#include <EGL/egl.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = EGLBoolean (*)(EGLDisplay, EGLSurface);

bool swapped = false;

long long monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void write_time(long long ns)
{
    const char* path = getenv("FIRST_SWAP_FILE");
    if (!path)
        return;
    // written whole under a temporary name, so a reader never sees half a number
    char partial[4096];
    snprintf(partial, sizeof partial, "%s.part", path);
    FILE* out = fopen(partial, "w");
    if (!out)
        return;
    fprintf(out, "%lld\n", ns);
    if (fclose(out) == 0)
        rename(partial, path);
}

}  // namespace

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    static SwapBuffers real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    if (!real)
        return EGL_FALSE;
    EGLBoolean shown = real(display, surface);
    if (!swapped) {
        swapped = true;
        write_time(monotonic_ns());
    }
    return shown;
}
