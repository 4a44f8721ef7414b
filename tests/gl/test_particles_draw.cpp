// test_particles_draw.cpp: chips drawn as fading points, smoke puffs as
// billboards, and the light the chips make, in a real GL ES context
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdlib>

#include "fixtures/gl_fixtures.h"
#include "render/gl.h"
#include "render/glu.h"
#include "render/particles_draw.h"
#include "sim/particles.h"

namespace {

Particle make(bool is_smoke, vec3 pos)
{
    Particle p;
    p.is_smoke = is_smoke;
    p.col = is_smoke ? SMOKE_COLOR : CHIP_COLOR;
    p.pos = pos;
    return p;
}

bool all_black()
{
    std::vector<unsigned char> rgba(size_t(scr_width) * scr_height * 4);
    glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] || rgba[i + 1] || rgba[i + 2])
            return false;
    return true;
}

class ParticleDrawTest : public InTempDir {
protected:
    void SetUp() override
    {
        srand(3);
        kill_particles();
        glViewport(0, 0, scr_width, scr_height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override
    {
        kill_particles();
    }
    // seen from (0, 50, 0), 40 units across: x to the left on screen, z up;
    // returns pixels per unit
    static float side_view()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float half_height = 20.0f * scr_height / scr_width;
        glOrthof(-20, 20, -half_height, half_height, 1, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 50, 0, 0, 0, 0, 0, 0, 1);
        return scr_width / 40.0f;
    }
    // world x and y are pixels, y down; any height is in view
    static void pixel_view()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, scr_width, scr_height, 0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

}  // namespace

TEST_F(ParticleDrawTest, NothingLiveDrawsNothing)
{
    write_flat_jpeg("smoke.jpg", 16);
    pixel_view();
    draw_particles();
    draw_smoke(vec3(0, 0, 100));
    EXPECT_TRUE(all_black());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ParticleDrawTest, ChipsAreFadingPointsOfTheirColour)
{
    pixel_view();
    add_particle(make(false, vec3(300, 200, 0)));
    add_particle(make(true, vec3(600, 400, 0)));  // smoke is never drawn as a chip
    update_particles(1.0f);                       // alpha 1 - 0.5 x 1 = 0.5
    ASSERT_EQ(live_chips().size(), 1u);
    const vec3 at = live_chips().front().pos;
    draw_particles();
    // over black, the colour times its alpha: (0.3, 0.15, 0.05)
    EXPECT_TRUE(near_color(pixel_at(int(at.x), int(at.y)), {77, 38, 13}, 3));
    float size;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const vec3 puff = live_smoke().front().pos;
    EXPECT_TRUE(near_color(pixel_at(int(puff.x), int(puff.y)), {0, 0, 0}, 0));
}

TEST_F(ParticleDrawTest, PuffsAreBillboardsThatGrowWithAge)
{
    write_flat_jpeg("smoke.jpg", 16);
    float scale = side_view();

    add_particle(make(false, vec3(0, 0, 0)));  // a chip is never a puff
    add_particle(make(true, vec3(0, 0, 0)));
    update_particles(1.0f);  // half size 4: 8 units across
    vec3 p = live_smoke().front().pos;
    int cx = int(scr_width / 2 - p.x * scale), cy = int(scr_height / 2 - p.z * scale);
    draw_smoke(vec3(0, 50, 0));
    EXPECT_TRUE(near_color(pixel_at(cx, cy), {128, 128, 128}, 4));
    EXPECT_TRUE(near_color(pixel_at(int(cx + 3.5f * scale), cy), {128, 128, 128}, 4));
    EXPECT_TRUE(near_color(pixel_at(int(cx + 4.5f * scale), cy), {0, 0, 0}, 0));
    EXPECT_TRUE(near_color(pixel_at(cx, int(cy - 3.5f * scale)), {128, 128, 128}, 4));
    EXPECT_TRUE(near_color(pixel_at(cx, int(cy - 4.5f * scale)), {0, 0, 0}, 0));
    GLboolean depth_writes;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_TRUE(depth_writes);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ParticleDrawTest, SamplesDrawAChipAndAPuffAndLeaveTheParticlesAlone)
{
    write_flat_jpeg("smoke.jpg", 16);
    float scale = side_view();
    int cx = scr_width / 2, cy = scr_height / 2;

    draw_particle_samples(vec3(0, 0, 0), vec3(0, 50, 0));
    // a puff a second old, 8 units across, over a chip at its centre
    EXPECT_TRUE(near_color(pixel_at(int(cx + 3.5f * scale), cy), {128, 128, 128}, 4));
    EXPECT_TRUE(near_color(pixel_at(int(cx + 4.5f * scale), cy), {0, 0, 0}, 0));
    EXPECT_FALSE(near_color(pixel_at(cx, cy), {0, 0, 0}, 0));
    EXPECT_TRUE(live_chips().empty());
    EXPECT_TRUE(live_smoke().empty());
    // no random draws: the game's sequence goes on as if nothing was drawn
    int next = rand();
    srand(3);
    EXPECT_EQ(rand(), next);
    GLboolean depth_writes;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_TRUE(depth_writes);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// Light 0 marked with a colour no particle light has: if it is still there
// after set_particles_light, no light was handed out.
class ParticleLightTest : public testing::Test {
protected:
    const GLfloat marker[4] = {0.7f, 0.1f, 0.9f, 1};

    void SetUp() override
    {
        kill_particles();
        kill_lights();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_DIFFUSE, marker);
    }
    void TearDown() override
    {
        kill_particles();
        kill_lights();
    }
    bool light_set() const
    {
        GLfloat diffuse[4];
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        return diffuse[0] != marker[0] || diffuse[1] != marker[1] || diffuse[2] != marker[2];
    }
};

}  // namespace

TEST_F(ParticleLightTest, NoChipsNoLight)
{
    set_particles_light(false);
    EXPECT_FALSE(light_set());
    add_particle(make(true, vec3(1, 2, 3)));  // smoke gives no light
    set_particles_light(false);
    EXPECT_FALSE(light_set());
}

TEST_F(ParticleLightTest, OneOldChipIsTooFaintToLight)
{
    add_particle(make(false, vec3(1, 2, 3)));
    update_particles(1.9f);  // weight 0.05
    ASSERT_EQ(live_chips().size(), 1u);
    set_particles_light(false);
    EXPECT_FALSE(light_set());
}

TEST_F(ParticleLightTest, TenFreshChipsGiveAFifthOfTheirColourAtTheirCentre)
{
    for (int i = 0; i < 10; i++)
        add_particle(make(false, vec3(1, 2, 3)));
    set_particles_light(false);
    ASSERT_TRUE(light_set());
    GLfloat diffuse[4], position[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_FLOAT_EQ(diffuse[0], 0.6f * 0.2f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.3f * 0.2f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.1f * 0.2f);
    EXPECT_FLOAT_EQ(diffuse[3], 1);
    EXPECT_FLOAT_EQ(position[0], 1);
    EXPECT_FLOAT_EQ(position[1], 2);
    EXPECT_FLOAT_EQ(position[2], 3);
    EXPECT_FLOAT_EQ(position[3], 1);
}

TEST_F(ParticleLightTest, OlderChipsWeighLessInTheCentreAndTheColourIsTheLastChips)
{
    add_particle(make(false, vec3(0, 0, 0)));
    update_particles(1.0f);  // weight 0.5 from here on
    Particle young = make(false, vec3(10, 0, 0));
    young.col = color(1, 1, 1, 1);
    add_particle(young);  // weight 1
    float w_old = 0.5f, w_young = 1;
    vec3 old_pos = live_chips().front().pos;
    set_particles_light(true);
    ASSERT_TRUE(light_set());
    GLfloat position[4], specular[4], diffuse[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(position[0], (old_pos.x * w_old + 10 * w_young) / 1.5f, 1e-4);
    EXPECT_NEAR(position[2], old_pos.z * w_old / 1.5f, 1e-4);
    EXPECT_NEAR(specular[0], 0.02f * 1.5f, 1e-6);  // white times 0.02 W
    EXPECT_EQ(diffuse[0], 0);                      // specular only, passed on to set_light
}
