// particles.cpp: the chips' and puffs' motion and life; drawn by render/particles_draw
#include "sim/particles.h"

namespace {

const float JITTER = 2;    // world units per second, each axis, added to a new particle
const float LIFETIME = 2;  // seconds
const float DRAG = 0.1f;   // per second
const float GRAVITY = 50;  // world units per second squared, chips fall
const float LIFT = 20;     // world units per second squared, smoke rises
const float WANDER = 2;    // world units per second squared, smoke drifts at random
const float FADE = 0.5f;   // alpha and light weight lost per second of age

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

}  // namespace

Particle wood_chip(const vec3& pos, const vec3& vel)
{
    Particle p;
    p.col = CHIP_COLOR;
    p.pos = pos;
    p.vel = vel;
    return p;
}

Particle smoke_puff(const vec3& pos)
{
    Particle p;
    p.is_smoke = true;
    p.col = SMOKE_COLOR;
    p.pos = pos;
    return p;
}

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

float particle_fade(const Particle& p)
{
    return 1 - FADE * p.age;
}
