// common.h: what every screen shares: window, frame end, events, timer, settings
// file, random numbers and the digit read-out
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>

#include "core/utils.h"

// ---- window and frames ----

// drawing surface size in pixels; 1024 x 768 requested for a window, then the real size
extern int scr_width;
extern int scr_height;
// cleared by "-window"
extern bool fullscreen;

// (Re)create the window for fullscreen/scr_width/scr_height, make the GL ES
// context current on it and set the viewport. Throws runtime_error on failure.
void open_window();
// swap buffers, then sleep 5 ms: the only pacing of every screen loop
void flush_gl();
// The next event a screen must handle; false when the queue is empty. Window
// close (exit()) and resize (new window) are handled here and never returned.
bool get_event(SDL_Event* event);
// where the last pointer motion or button event that get_event returned put
// the pointer, in window pixels with y down; (0, 0) before the first
vec2 pointer_position();
// save the settings, shut SDL down and end the program with status 0
[[noreturn]] void exit();

// Seconds since the previous get_dt, clamped to [0, 0.2] so that a stall never
// moves the simulation by more than 0.2 s.
class Timer {
public:
    uint32_t last = 0;  // SDL ticks of the previous reading
    float get_dt();
};

// both matrices to pixel coordinates: origin top-left, y down; modelview left selected
void hud_matrix();
// uniform in [a, b) from rand(); (b, a] when b < a; a when they are equal
float randf(float a, float b);
// randf with r (0 to RAND_MAX) as the draw
float randf_of(float a, float b, int r);

// one entry of the data-file check: a file and its SHA-1 as 40 lower-case hex digits
struct Checksum {
    const char* file;  // null in the end record
    const char* digest;
};

// Check each file of the table against its digest. Throws runtime_error
// "Missing file: " or "Corrupted file: " with the name of the first bad file.
void verify_data(const Checksum* checksums);

// draw v >= 0 as exactly count digits (leading zeros) in 20 x 32 cells from "digits.png"
void draw_number(int v, int count);

// ---- settings file ----

struct Setting {
    bool* flag;  // null in the end record
    const char* key;
    const char* label;
};

extern const Setting setting_list[];

// "$HOME/.vrondel.cfg"; without HOME, the home directory of the user's account
std::string get_settings_file();
// Read the file, if any, into the switches; never fails. Anything but a
// regular file of at most 64 KiB is not read: a "WARNING: " line, and the
// switches keep their values.
void load_settings();
// Apply the lines of a settings file's text to the switches: "key yes" or
// "key no"; blank lines, "#" comments and anything unknown are ignored.
void apply_settings_text(const std::string& text);
// Write every switch; a file that cannot be written only warns. The old file
// is replaced in one step, so a failed write never loses it; a settings file
// that is a symbolic link keeps its link and its target is replaced. A target
// that is not a regular file of at most 64 KiB is left alone (warned).
void save_settings();
// set a switch and apply it at once (music off stops the music)
void set_setting(const Setting* setting, bool value);

// ---- particles ----

#include <list>

// A wood chip (drawn as a fading point, and together the chips make a light)
// or a smoke puff (a growing billboard).
struct Particle {
    bool is_smoke = false;
    color col;      // chips: drawn colour, alpha replaced by the fade
    float age = 0;  // seconds since added; removed past 2
    vec3 pos;       // world units, Z up
    vec3 vel;       // world units per second
};

// the colours the game gives its chips and smoke puffs
const color CHIP_COLOR(0.6f, 0.3f, 0.1f, 1);
const color SMOKE_COLOR(0.2f, 0.2f, 0.2f, 1);

// add a copy of p with age 0 and its velocity jittered by up to 2 on each axis
void add_particle(Particle p);
// move and age every particle by dt seconds; those older than 2 s are removed
void update_particles(float dt);
// draw the chips as points fading out over their life
void draw_particles();
// draw the smoke puffs as textured billboards facing eye; loads "smoke.jpg" first
void draw_smoke(const vec3& eye);
// one chip and one puff at at, as those two draw them, without adding them to
// the lists: the first real ones then find the renderer prepared
void draw_particle_samples(const vec3& at, const vec3& eye);
// make the live chips one light at their weighted centre, stronger with more chips
void set_particles_light(bool specular_only);
// remove every chip and smoke puff
void kill_particles();
// the live chips and smoke puffs, oldest first
const std::list<Particle>& live_chips();
const std::list<Particle>& live_smoke();
