// particles_draw.h: the chips as fading points, the smoke as billboards, and
// the chips' light
#pragma once

#include "core/utils.h"

// draw the chips as points fading out over their life
void draw_particles();
// draw the smoke puffs as textured billboards facing eye; loads "smoke.jpg" first
void draw_smoke(const vec3& eye);
// one chip and one puff at at, as those two draw them, without adding them to
// the lists: the first real ones then find the renderer prepared
void draw_particle_samples(const vec3& at, const vec3& eye);
// make the live chips one light at their weighted centre, stronger with more chips
void set_particles_light(bool specular_only);
