// common.cpp: the window and its frames, events, timing, the settings file and
// the other small pieces every screen shares
//
// [SECTION] shared helpers
// [SECTION] window, frames and events
// [SECTION] data-file check
// [SECTION] digit read-out
// [SECTION] settings file
// [SECTION] particles
#include "platform/common.h"

#include <GLES/gl.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "render/gl.h"
#include "platform/gles_context.h"
#include "core/sha1.h"
#include "platform/sound.h"

const char* version = ZINDREL_VERSION;

// ---------------------------------------------------------------------------
// [SECTION] shared helpers
// ---------------------------------------------------------------------------

namespace {

const float SPRING_STEP = 0.02f;  // seconds: the longest integration step

template <class T> void spring_step(Spring<T>& s, float h, float stiffness, float damping)
{
    // both increments come from the old value and velocity
    T a = (s.target - s.value) * stiffness - s.velocity * damping;
    s.value = s.value + s.velocity * h;
    s.velocity = s.velocity + a * h;
}

}  // namespace

template <class T> void Spring<T>::update(float dt, float stiffness)
{
    float damping = 2 * sqrtf(stiffness);
    while (dt > SPRING_STEP) {
        spring_step(*this, SPRING_STEP, stiffness, damping);
        dt -= SPRING_STEP;
    }
    spring_step(*this, dt, stiffness, damping);
}

template struct Spring<float>;
template struct Spring<vec3>;

std::string strf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0)
        vsnprintf(&text[0], length + 1, format, again);
    va_end(again);
    return text;
}

float randf(float a, float b)
{
    return randf_of(a, b, rand());
}

float randf_of(float a, float b, int r)
{
    // the float product comes first
    float f = a + ((b - a) * (1.0f / 2147483648.0f)) * float(r);
    // the largest draws round up to 2^31 as floats, and the sum can round onto
    // b or past it: the far end is never returned
    if (a < b ? f >= b : a > b && f <= b)
        return std::nextafter(b, a);
    return f;
}

// ---------------------------------------------------------------------------
// [SECTION] window, frames and events
// ---------------------------------------------------------------------------

int scr_width = 1024;
int scr_height = 768;
bool fullscreen = true;

namespace {

const int WINDOW_DEPTH_BITS = 24;
const int CONTEXT_DEPTH_BITS = 16;
const Uint32 FRAME_SLEEP = 5;   // milliseconds after every buffer swap
const float MAX_DT = 0.2f;      // seconds

SDL_GLES_Context* context = nullptr;
vec2 pointer;

// every screen drains its events here, so the pointer is known to the next one
void follow_pointer(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION)
        pointer = vec2(event.motion.x, event.motion.y);
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        pointer = vec2(event.button.x, event.button.y);
}

}  // namespace

void open_window()
{
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, WINDOW_DEPTH_BITS);
    SDL_Surface* surface = fullscreen
                               ? SDL_SetVideoMode(0, 0, 0, SDL_FULLSCREEN | SDL_RESIZABLE)
                               : SDL_SetVideoMode(scr_width, scr_height, 0, SDL_RESIZABLE);
    if (!surface)
        throw std::runtime_error(std::string("Unable to create window: ") + SDL_GetError());

    if (!context) {
        SDL_GLES_SetAttribute(SDL_GLES_DEPTH_SIZE, CONTEXT_DEPTH_BITS);
        context = SDL_GLES_CreateContext();
        if (!context)
            throw std::runtime_error("Can not create GLES context");
    }
    SDL_ShowCursor(0);
    // a window that cannot carry a GL surface is as fatal as no window at all
    if (SDL_GLES_MakeCurrent(context) != 0)
        throw std::runtime_error(std::string("Unable to create window: ") + SDL_GetError());

    scr_width = surface->w;
    scr_height = surface->h;
    glViewport(0, 0, scr_width, scr_height);
}

void flush_gl()
{
    SDL_GLES_SwapBuffers();
    SDL_Delay(FRAME_SLEEP);
}

bool get_event(SDL_Event* event)
{
    while (SDL_PollEvent(event)) {
        if (event->type == SDL_QUIT)
            exit();
        if (event->type != SDL_VIDEORESIZE) {
            follow_pointer(*event);
            return true;
        }
        scr_width = event->resize.w;
        scr_height = event->resize.h;
        if (!fullscreen)
            open_window();
    }
    return false;
}

vec2 pointer_position()
{
    return pointer;
}

void exit()
{
    save_settings();
    SDL_Quit();
    ::exit(0);
}

float Timer::get_dt()
{
    uint32_t now = SDL_GetTicks();
    // unsigned difference: a wrap of the tick counter still gives the true interval
    float dt = float(double(uint32_t(now - last)) * 0.001);
    last = now;
    if (dt < 0)
        dt = 0;
    if (dt > MAX_DT)
        dt = MAX_DT;
    return dt;
}

void hud_matrix()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, scr_width, scr_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---------------------------------------------------------------------------
// [SECTION] data-file check
// ---------------------------------------------------------------------------

void verify_data(const Checksum* checksums)
{
    printf("verify_data()\n");
    for (const Checksum* c = checksums; c->file; c++) {
        FILE* file = fopen(c->file, "rb");
        if (!file)
            throw std::runtime_error(std::string("Missing file: ") + c->file);
        sha1_ctx_t ctx;
        sha1_begin(&ctx);
        unsigned char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            sha1_hash(block, n, &ctx);
        fclose(file);
        unsigned char digest[20];
        sha1_end(digest, &ctx);
        std::string hex;
        for (unsigned char byte : digest)
            hex += strf("%02x", byte);
        if (hex != c->digest)
            throw std::runtime_error(std::string("Corrupted file: ") + c->file);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] digit read-out
// ---------------------------------------------------------------------------

namespace {

const float DIGIT_WIDTH = 20;           // pixels
const float DIGIT_HEIGHT = 32;          // pixels
const float DIGIT_TEXTURE_SPAN = 0.078125f;  // 20 of the strip's 256 texels
const int MAX_DIGITS = 10;
// A dark ring one pixel wide, and a shadow one pixel further down and to the
// right, drawn under the digits, so that a read-out shows over white window
// panes and pale plaster as well as over the dark floor.
const float OUTLINE_ALPHA = 0.6f;  // per pass; the overlapping passes darken it further
const int OUTLINE_PASSES = 11;
const float OUTLINE_OFFSETS[OUTLINE_PASSES][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1},
                                                  {0, 1},   {1, 1},  {2, 1},  {1, 2},  {2, 2}};

Vertex digit_vertex(float x, float y, float s, float t)
{
    Vertex v;
    v.pos = vec3(x, y, 0);
    v.texcoord = vec2(s, t);
    return v;
}

}  // namespace

void draw_number(int v, int count)
{
    static GLuint digits = INVALID_TEXTURE;
    if (digits == INVALID_TEXTURE)
        digits = load_texture("digits.png");
    assert(v >= 0);
    assert(count >= 0 && count <= MAX_DIGITS);

    GLState state;
    state.enable(GL_BLEND);
    state.enable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, digits);

    Face cells[2 * MAX_DIGITS];
    for (int k = 0; k < count; k++) {
        int d = v % 10;
        v /= 10;
        float x0 = DIGIT_WIDTH * (count - 1 - k), x1 = x0 + DIGIT_WIDTH;
        float s0 = d * DIGIT_TEXTURE_SPAN, s1 = s0 + DIGIT_TEXTURE_SPAN;
        Vertex top_left = digit_vertex(x0, 0, s0, 0);
        Vertex bottom_left = digit_vertex(x0, DIGIT_HEIGHT, s0, 1);
        Vertex top_right = digit_vertex(x1, 0, s1, 0);
        Vertex bottom_right = digit_vertex(x1, DIGIT_HEIGHT, s1, 1);
        cells[2 * k] = Face{{top_left, bottom_left, top_right}};
        cells[2 * k + 1] = Face{{bottom_left, bottom_right, top_right}};
    }
    // every outline pass in one draw: one call instead of eleven, blended in the same order
    Face outline[OUTLINE_PASSES * 2 * MAX_DIGITS];
    int n = 0;
    for (const float* offset : OUTLINE_OFFSETS)
        for (int i = 0; i < 2 * count; i++) {
            Face face = cells[i];
            for (Vertex& corner : face.v)
                corner.pos += vec3(offset[0], offset[1], 0);
            outline[n++] = face;
        }
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    glColor4f(0, 0, 0, OUTLINE_ALPHA);
    draw_faces(outline, n);
    glColor4f(current[0], current[1], current[2], current[3]);
    draw_faces(cells, 2 * count);
}

// ---------------------------------------------------------------------------
// [SECTION] settings file
// ---------------------------------------------------------------------------

const Setting setting_list[] = {
    {&music_enabled, "music", "Music enabled"},
    {nullptr, nullptr, nullptr},
};

namespace {

const char* const SETTINGS_NAME = ".vrondel.cfg";
// bytes; the file the program writes is a few dozen, so anything larger is
// not ours and is not read
const size_t MAX_SETTINGS_SIZE = 64 * 1024;
// symbolic links followed to the file a save replaces, as many as the kernel follows
const int MAX_LINK_DEPTH = 40;

std::string home_directory()
{
    if (const char* home = getenv("HOME"))
        return home;
    if (const passwd* account = getpwuid(getuid()))
        return account->pw_dir;
    return ".";
}

void apply_setting_line(const char* line)
{
    char key[64] = "", value[64] = "";
    if (line[0] == '\0' || line[0] == '#')
        return;
    sscanf(line, "%63s %63s", key, value);
    for (const Setting* s = setting_list; s->flag; s++) {
        if (strcmp(s->key, key) != 0)
            continue;
        if (strcmp(value, "yes") == 0)
            *s->flag = true;
        else if (strcmp(value, "no") == 0)
            *s->flag = false;
        return;
    }
}

void warn_settings_ignored(const std::string& path, const char* why)
{
    fprintf(stderr, "WARNING: Settings file %s %s, using the defaults\n", path.c_str(), why);
}

// The settings file's bytes into text. False when it cannot be opened (said
// nothing: the defaults stay) or is not a file of ours (warned). A FIFO or a
// device must not block or feed the game for ever: it is opened without
// waiting for a writer and only a regular file is read.
bool read_settings_file(const std::string& path, std::string& text)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buf[4096];
    ssize_t n = 0;
    while (regular && text.size() <= MAX_SETTINGS_SIZE && (n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            text.append(buf, size_t(n));
    }
    close(fd);
    if (!regular)
        warn_settings_ignored(path, "is not a regular file");
    else if (text.size() > MAX_SETTINGS_SIZE)
        warn_settings_ignored(path, strf("is over %d bytes", int(MAX_SETTINGS_SIZE)).c_str());
    return regular && n >= 0 && text.size() <= MAX_SETTINGS_SIZE;
}

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save must replace: path, or the last target of the symbolic
// links it names, so that a linked settings file keeps its link. False for a
// loop of links.
bool link_target(std::string path, std::string& target)
{
    for (int depth = 0; depth < MAX_LINK_DEPTH; depth++) {
        char buf[PATH_MAX];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) {
            target = path;
            return true;
        }
        if (size_t(n) == sizeof buf)
            return false;
        std::string next(buf, size_t(n));
        path = next[0] == '/' ? next : directory_of(path) + "/" + next;
    }
    return false;
}

// Whether a save may put a new file in target's place: the files a load
// refuses are not ours to overwrite, and renaming over a device or a FIFO
// would swap a system file for a text file when run as root.
bool replaceable(const std::string& target)
{
    struct stat info;
    if (lstat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_size <= off_t(MAX_SETTINGS_SIZE);
}

// the permissions the replaced file had, or those a new file gets
mode_t settings_mode(const std::string& target)
{
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // a write that takes nothing would take nothing again: give up, not spin
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0)
            done += size_t(n);
    }
    return true;
}

// Write text beside target and rename it over: a crash or a full disk half way
// leaves the previous settings, never an empty file. The temporary file gets a
// fresh name and is created exclusively, so a file or link planted in the
// directory is never written through.
bool replace_file(const std::string& target, const std::string& text)
{
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    bool written = fchmod(fd, settings_mode(target)) == 0 && write_all(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0)
        written = false;
    if (written && rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

std::string get_settings_file()
{
    return strf("%s/%s", home_directory().c_str(), SETTINGS_NAME);
}

void apply_settings_text(const std::string& text)
{
    size_t offset = 0;
    for (;;) {
        size_t end = text.find('\n', offset);
        apply_setting_line(text.substr(offset, end - offset).c_str());
        if (end == std::string::npos)
            break;
        offset = end + 1;
    }
}

void load_settings()
{
    std::string path = get_settings_file();
    printf("load_settings()\n");
    printf("  settings file: %s\n", path.c_str());
    std::string text;
    if (read_settings_file(path, text))
        apply_settings_text(text);
}

void save_settings()
{
    std::string path = get_settings_file();
    std::string text;
    for (const Setting* s = setting_list; s->flag; s++)
        text += strf("%s %s\n", s->key, *s->flag ? "yes" : "no");
    std::string target;
    if (!link_target(path, target) || !replaceable(target) || !replace_file(target, text))
        fprintf(stderr, "WARNING: Unable to save settings to %s\n", path.c_str());
}

void set_setting(const Setting* setting, bool value)
{
    *setting->flag = value;
    if (setting->flag == &music_enabled && !value)
        play_music(nullptr);
}

// ---------------------------------------------------------------------------
// [SECTION] particles
// ---------------------------------------------------------------------------

#include <list>
#include <vector>

#include "render/glu.h"

namespace {

const float JITTER = 2;           // world units per second, each axis, added to a new particle
const float LIFETIME = 2;         // seconds
const float DRAG = 0.1f;          // per second
const float GRAVITY = 50;         // world units per second squared, chips fall
const float LIFT = 20;            // world units per second squared, smoke rises
const float WANDER = 2;           // world units per second squared, smoke drifts at random
const float FADE = 0.5f;          // alpha and light weight lost per second of age
const float CHIP_POINT_SIZE = 2;  // pixels
const float SMOKE_GROWTH = 4;     // world units of half size per second of age
const double MIN_LIGHT_WEIGHT = 0.1;
const double LIGHT_PER_CHIP = 0.02;

std::list<Particle> particles;
std::list<Particle> smoke;
// Nodes of removed particles, spliced back in by add_particle: once the lists
// have grown to their busiest, a frame of chips allocates and frees nothing.
std::list<Particle> spare;

void move_chip(Particle& p, float dt)
{
    vec3 a(-DRAG * p.vel.x, -DRAG * p.vel.y, -DRAG * p.vel.z - GRAVITY);
    // the position moves with the old velocity
    p.pos += p.vel * dt + (a * dt) * (0.5f * dt);
    p.vel += a * dt;
    p.age += dt;
}

void move_puff(Particle& p, float dt)
{
    float rx = randf(-WANDER, WANDER);
    float ry = randf(-WANDER, WANDER);
    float rz = randf(-WANDER, WANDER);
    vec3 a(-DRAG * p.vel.x + rx * dt, -DRAG * p.vel.y + ry * dt, LIFT - DRAG * p.vel.z + rz * dt);
    p.pos += p.vel * dt;
    p.vel += a * dt;
    p.age += dt;
}

void update_list(std::list<Particle>& list, float dt, void (*move)(Particle&, float))
{
    for (auto i = list.begin(); i != list.end();) {
        move(*i, dt);
        if (i->age > LIFETIME)
            spare.splice(spare.end(), list, i++);
        else
            ++i;
    }
}

float fade(const Particle& p)
{
    return 1 - FADE * p.age;
}

vec3 normalized(const vec3& v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return vec3(v.x / length, v.y / length, v.z / length);
}

VertexTexCoord smoke_vertex(const vec3& pos, float s, float t)
{
    VertexTexCoord v;
    v.pos = pos;
    v.texcoord = vec2(s, t);
    return v;
}

}  // namespace

void add_particle(Particle p)
{
    // three statements: the draws are made in the order x, y, z
    p.vel.x += randf(-JITTER, JITTER);
    p.vel.y += randf(-JITTER, JITTER);
    p.vel.z += randf(-JITTER, JITTER);
    p.age = 0;
    std::list<Particle>& list = p.is_smoke ? smoke : particles;
    if (spare.empty()) {
        list.push_back(p);
    } else {
        list.splice(list.end(), spare, spare.begin());
        list.back() = p;
    }
}

void update_particles(float dt)
{
    update_list(particles, dt, move_chip);
    update_list(smoke, dt, move_puff);
}

namespace {

void draw_chips(const std::list<Particle>& chips)
{
    static std::vector<VertexColor> points;  // keeps its capacity from frame to frame
    points.clear();
    for (const Particle& p : chips) {
        VertexColor v;
        v.pos = p.pos;
        v.col = p.col;
        v.col.a = fade(p);
        points.push_back(v);
    }
    GLState state;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.enable(GL_BLEND);
    glPointSize(CHIP_POINT_SIZE);
    draw_array(GL_POINTS, points.data(), int(points.size()));
    glPointSize(1);
}

void draw_puffs(const std::list<Particle>& puffs, const vec3& eye)
{
    static GLuint texture = INVALID_TEXTURE;
    if (texture == INVALID_TEXTURE)
        texture = load_texture("smoke.jpg");
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLState state;
    state.enable(GL_BLEND);
    state.enable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (const Particle& p : puffs) {
        vec3 d = normalized(eye - p.pos);
        // neither is normalised: a puff seen from high above shrinks
        vec3 right = cross(d, vec3(0, 0, 1));
        vec3 up = cross(right, d);
        float s = SMOKE_GROWTH * p.age;
        vec3 r = right * s, u = up * s;
        VertexTexCoord quad[6] = {
            smoke_vertex(p.pos - r - u, 0, 0), smoke_vertex(p.pos - r + u, 1, 0),
            smoke_vertex(p.pos + r - u, 0, 1), smoke_vertex(p.pos - r + u, 1, 0),
            smoke_vertex(p.pos + r + u, 1, 1), smoke_vertex(p.pos + r - u, 0, 1),
        };
        draw_array(GL_TRIANGLES, quad, 6);
    }
    glDepthMask(GL_TRUE);
}

}  // namespace

void draw_particles()
{
    draw_chips(particles);
}

void draw_smoke(const vec3& eye)
{
    draw_puffs(smoke, eye);
}

void draw_particle_samples(const vec3& at, const vec3& eye)
{
    Particle chip, puff;
    chip.col = CHIP_COLOR;
    chip.pos = puff.pos = at;
    puff.is_smoke = true;
    puff.col = SMOKE_COLOR;
    puff.age = 1;  // a puff of age 0 has no size
    draw_chips(std::list<Particle>(1, chip));
    draw_puffs(std::list<Particle>(1, puff), eye);
}

void set_particles_light(bool specular_only)
{
    if (particles.empty())
        return;
    float weights = 0;
    vec3 centre;
    color col;
    for (const Particle& p : particles) {
        float w = fade(p);
        weights += w;
        centre += p.pos * w;
        col = p.col;
    }
    if (weights <= MIN_LIGHT_WEIGHT)
        return;
    vec3 pos(centre.x / weights, centre.y / weights, centre.z / weights);
    double strength = LIGHT_PER_CHIP * weights;
    col.r = float(col.r * strength);
    col.g = float(col.g * strength);
    col.b = float(col.b * strength);
    set_light(pos, col, specular_only);
}

void kill_particles()
{
    spare.splice(spare.end(), smoke);
    spare.splice(spare.end(), particles);
}

const std::list<Particle>& live_chips()
{
    return particles;
}

const std::list<Particle>& live_smoke()
{
    return smoke;
}
