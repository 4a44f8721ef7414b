// play_frames.cpp: the play screen frame by frame under the display's
// renderer. First the time of each frame as the level starts and as the
// smoke, the chips' light and the lightsaber first appear (run with a cold
// shader cache, MESA_SHADER_CACHE_DISABLE=true, to see every compile the
// renderer makes); then what three scenes hand to GL in one frame: draw
// calls, triangles, triangles drawn lit, the vertices those bring to the
// lighting (each distinct index of an indexed draw once) and the most lights
// enabled for one, counted by passing the GL draw calls through this program. One
// "name value" line each, for bench/perf_report.sh.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "../play_setup.h"

namespace {

struct Census {
    int draws = 0;
    long triangles = 0;
    long lit_triangles = 0;
    long lit_vertices = 0;
    int max_lights = 0;
};

Census census;

const int MAX_GL_LIGHTS = 8;

// what the program put in each index buffer, to count the distinct vertices of a draw
std::map<GLuint, std::vector<unsigned char>> index_buffers;
GLuint bound_index_buffer = 0;

// the vertices a draw of count indices at `indices` (an offset into the bound
// index buffer, if there is one) brings to the lighting: each distinct one once
long distinct_vertices(GLsizei count, GLenum type, const void* indices)
{
    const unsigned char* data = static_cast<const unsigned char*>(indices);
    if (bound_index_buffer != 0)
        data = index_buffers[bound_index_buffer].data() + reinterpret_cast<uintptr_t>(indices);
    std::set<unsigned> seen;
    for (GLsizei i = 0; i < count; i++)
        seen.insert(type == GL_UNSIGNED_SHORT ? reinterpret_cast<const GLushort*>(data)[i] : data[i]);
    return long(seen.size());
}

// count a draw; vertices: those it lights if lighting is on
void count_draw(GLenum mode, GLsizei count, long vertices)
{
    census.draws++;
    if (mode != GL_TRIANGLES)
        return;
    census.triangles += count / 3;
    if (!glIsEnabled(GL_LIGHTING))
        return;
    census.lit_triangles += count / 3;
    census.lit_vertices += vertices;
    int lights = 0;
    for (int i = 0; i < MAX_GL_LIGHTS; i++)
        lights += glIsEnabled(GL_LIGHT0 + i);
    census.max_lights = std::max(census.max_lights, lights);
}

template <typename Function>
Function next_definition(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        fprintf(stderr, "play_frames: no %s in the GL library\n", name);
        exit(2);
    }
    return reinterpret_cast<Function>(found);
}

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

void report_census(const char* scene)
{
    census = Census();
    bench::draw_play_frame();
    printf("%s_draws %d\n%s_triangles %ld\n%s_lit_triangles %ld\n%s_lit_vertices %ld\n%s_lights %d\n", scene,
           census.draws, scene, census.triangles, scene, census.lit_triangles, scene, census.lit_vertices, scene,
           census.max_lights);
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

// The game's draws and index buffers reach GL through these: counted or
// copied, then passed on.
extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = next_definition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    count_draw(mode, count, count);
    real(mode, first, count);
}

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto real = next_definition<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    count_draw(mode, count, distinct_vertices(count, type, indices));
    real(mode, count, type, indices);
}

extern "C" void glBindBuffer(GLenum target, GLuint buffer)
{
    static auto real = next_definition<void (*)(GLenum, GLuint)>("glBindBuffer");
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        bound_index_buffer = buffer;
    real(target, buffer);
}

extern "C" void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    static auto real = next_definition<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        std::vector<unsigned char>& copy = index_buffers[bound_index_buffer];
        copy.assign(size_t(size), 0);
        if (data)
            memcpy(copy.data(), data, size_t(size));
    }
    real(target, size, data, usage);
}

extern "C" void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    static auto real = next_definition<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        memcpy(index_buffers[bound_index_buffer].data() + offset, data, size_t(size));
    real(target, offset, size, data);
}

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

        // the three scenes of the handheld budget
        kill_particles();
        blade_num = 0;
        switch_blade();
        new_shape();
        wood_raise = Spring<float>();
        report_census("level_start");
        // a typical cut: the first target half turned, chips and smoke flying
        create_wood_profile(&level->shapes[1], cut_profile);
        for (int i = PROFILE_LENGTH / 2; i < PROFILE_LENGTH; i++)
            cut_profile[i] = level->shapes[1].radius;
        bench::add_chips_and_smoke(10);
        report_census("typical_cut");
        // the worst case: a slope change at every sample, the lightsaber's light and the chips'
        bench::fill_worst_wood(cut_profile);
        bench::take_lightsaber();
        report_census("worst_case");
        SDL_Quit();
        return 0;
    } catch (const std::exception& e) {
        SDL_Quit();
        fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
}
