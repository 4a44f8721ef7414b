// play_frames.cpp: the play screen frame by frame under the display's
// renderer: the time of each frame as the level starts and as the smoke, the
// chips' light and the lightsaber first appear (run with a cold shader cache,
// MESA_SHADER_CACHE_DISABLE=true, to see every compile the renderer makes).
// One "name value" line each, for bench/perf_report.sh.
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "../play_setup.h"
#include "screens/startup.h"

namespace {

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double timed_frame()
{
    double start = now_ms();
    bench::draw_play_frame();
    return now_ms() - start;
}

void report(const char* name, double value)
{
    printf("%s %.1f\n", name, value);
}

// a few frames of the same scene: the worst of them
double steady_frames()
{
    double worst = 0;
    for (int i = 0; i < 5; i++)
        worst = std::max(worst, timed_frame());
    return worst;
}

}  // namespace

int main()
{
    try {
        if (!bench::start_play()) {
            fprintf(stderr, "play_frames: no display or no data\n");
            return 1;
        }
        // the level starts: the first frame loads what it draws
        report("first_frame_ms", timed_frame());
        report("steady_frame_ms", steady_frames());
        switch_motor();
        speed.value = speed.target;
        report("motor_frame_ms", steady_frames());
        // each effect first appears in a frame of its own
        Particle puff;
        puff.is_smoke = true;
        puff.col = SMOKE_COLOR;
        puff.pos = vec3(0, 0, 10);
        puff.age = 0.5f;
        add_particle(puff);
        report("smoke_frame_ms", timed_frame());
        report("smoke_after_ms", steady_frames());
        bench::add_chips_and_smoke(10);
        report("chips_frame_ms", timed_frame());
        report("chips_after_ms", steady_frames());
        bench::take_lightsaber();
        report("lightsaber_frame_ms", timed_frame());
        report("lightsaber_after_ms", steady_frames());
        SDL_Quit();
        return 0;
    } catch (const std::exception& e) {
        return fatal_error(e);
    }
}
