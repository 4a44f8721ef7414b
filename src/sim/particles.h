// particles.h: wood chips and smoke puffs: how they are made, move and age
#pragma once

#include <list>

#include "core/utils.h"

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

// a chip of CHIP_COLOR at pos moving at vel, not yet added
Particle wood_chip(const vec3& pos, const vec3& vel);
// a puff of SMOKE_COLOR at rest at pos, not yet added
Particle smoke_puff(const vec3& pos);

// add a copy of p with age 0 and its velocity jittered by up to 2 on each axis
void add_particle(Particle p);
// move and age every particle by dt seconds; those older than 2 s are removed
void update_particles(float dt);
// remove every chip and smoke puff
void kill_particles();
// the live chips and smoke puffs, oldest first
const std::list<Particle>& live_chips();
const std::list<Particle>& live_smoke();
// alpha and light weight of p: 1 when new, half a unit less each second of age
float particle_fade(const Particle& p);
