// particles_draw.cpp: drawing the live chips and smoke, and the chips' light
#include "render/particles_draw.h"

#include <GLES/gl.h>

#include <cmath>
#include <list>
#include <vector>

#include "render/gl.h"
#include "render/glu.h"
#include "sim/particles.h"

namespace {

// Draws chips and smoke from the simulation's lists and turns the chips into a single light. The
// live lists and the one-particle samples go through the same two helpers, so a sample also
// triggers the smoke texture's one-time load. Both helpers set the blend function themselves and
// put the point size or depth mask back by hand.
const float CHIP_POINT_SIZE = 2;  // pixels
const float SMOKE_GROWTH = 4;     // world units of half size per second of age
const double MIN_LIGHT_WEIGHT = 0.1;
const double LIGHT_PER_CHIP = 0.02;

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

void draw_chips(const std::list<Particle>& chips)
{
    static std::vector<VertexColor> points;  // keeps its capacity from frame to frame
    points.clear();
    for (const Particle& p : chips) {
        VertexColor v;
        v.pos = p.pos;
        v.col = p.col;
        // The fade replaces the particle's own alpha, and blending turns it into transparency.
        v.col.a = particle_fade(p);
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
    // Puffs are still tested against the scene's depth but do not write their own, so one
    // translucent puff cannot cut a hole in another drawn later.
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (const Particle& p : puffs) {
        vec3 d = normalized(eye - p.pos);
        // neither is normalised: a puff seen from high above shrinks
        vec3 right = cross(d, vec3(0, 0, 1));
        // Has the same length as right, the cosine of the eye's elevation above the puff. At 60
        // degrees both are 0.5, so a puff of age 1 has a half size of 2 instead of 4.
        vec3 up = cross(right, d);
        float s = SMOKE_GROWTH * p.age;
        vec3 r = right * s, u = up * s;
        // right points to the viewer's left, so this corner order runs counter-clockwise on screen
        // in both triangles.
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
    draw_chips(live_chips());
}

void draw_smoke(const vec3& eye)
{
    draw_puffs(live_smoke(), eye);
}

void draw_particle_samples(const vec3& at, const vec3& eye)
{
    Particle chip = wood_chip(at, vec3()), puff = smoke_puff(at);
    puff.age = 1;  // a puff of age 0 has no size
    draw_chips(std::list<Particle>(1, chip));
    draw_puffs(std::list<Particle>(1, puff), eye);
}

void set_particles_light(bool specular_only)
{
    if (live_chips().empty())
        return;
    float weights = 0;
    vec3 centre;
    color col;
    for (const Particle& p : live_chips()) {
        float w = particle_fade(p);
        weights += w;
        centre += p.pos * w;
        // Only the position is averaged; the light takes the colour of the last chip in the list.
        col = p.col;
    }
    // Nearly faded chips give no light, and the division below never sees a total close to zero.
    // set_light is not called in that case.
    if (weights <= MIN_LIGHT_WEIGHT)
        return;
    vec3 pos(centre.x / weights, centre.y / weights, centre.z / weights);
    // Chips whose fades add up to 25 give half of the chip colour.
    double strength = LIGHT_PER_CHIP * weights;
    col.r = float(col.r * strength);
    col.g = float(col.g * strength);
    col.b = float(col.b * strength);
    set_light(pos, col, specular_only);
}
