// test_wood_mesh.cpp: the turned-wood mesh: end caps, band merging, vertices
// and winding, and drawing it in a real GL ES context
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cmath>
#include <utility>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "glu.h"
#include "wood.h"

namespace {

using Band = std::pair<int, int>;

std::vector<Vertex> mesh(MAX_WOOD_VERTICES);

// the samples at the two ends of each band built for profile
std::vector<Band> bands_of(const std::vector<float>& profile)
{
    int count = build_wood_side(profile.data(), int(profile.size()), mesh.data());
    EXPECT_EQ(count % WOOD_BAND_VERTICES, 0);
    std::vector<Band> bands;
    for (int v = 0; v < count; v += WOOD_BAND_VERTICES)
        bands.emplace_back(int(std::lround(mesh[v].pos.x * 10)), int(std::lround(mesh[v + 2].pos.x * 10)));
    return bands;
}

float dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// the face normal of triangle v[0..2], counter-clockwise seen from its front
vec3 facing(const Vertex* v)
{
    return cross(v[1].pos - v[0].pos, v[2].pos - v[0].pos);
}

// three periods of 0.3, 0.35, 0.45: the slope changes by more than 0.001 at every sample
std::vector<float> jagged(int length)
{
    const float period[3] = {0.3f, 0.35f, 0.45f};
    std::vector<float> p(length);
    for (int i = 0; i < length; i++)
        p[i] = period[i % 3];
    return p;
}

}  // namespace

TEST(WoodMeshTest, FreshBlankIsTwoCapsAndOneBand)
{
    std::vector<float> blank(PROFILE_LENGTH, 0.5f);
    EXPECT_EQ(build_wood_caps(blank.data(), PROFILE_LENGTH, mesh.data()), WOOD_CAP_VERTICES);
    EXPECT_EQ(bands_of(blank), (std::vector<Band>{{0, 511}}));
}

TEST(WoodMeshTest, ASlopeChangeAtKSplitsIntoThreeBands)
{
    // flat up to sample k, then slope 0.0016 after a short steeper start: the
    // slopes are 0 up to k - 1, then 0.0018, 0.0026 and 0.0016 to the end
    const int k = 200;
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    for (int i = k + 1; i < PROFILE_LENGTH; i++)
        p[i] = 0.5f - 0.0036f - 0.0016f * (i - k - 1);
    EXPECT_EQ(bands_of(p), (std::vector<Band>{{0, k - 1}, {k - 1, k}, {k, 511}}));
}

TEST(WoodMeshTest, ASlowCurveStartsABandWhenTheSlopeHasDriftedFromTheBandsStart)
{
    // slopes 0.00022 x i (0.00011 at sample 0): 0.001 of drift takes five samples
    std::vector<float> p(40);
    for (int i = 0; i < 40; i++)
        p[i] = 0.5f - 0.00011f * i * i;
    std::vector<Band> want = {{0, 5}, {5, 6}};
    for (int k = 11; k < 40; k += 5) {
        want.emplace_back(k - 5, k - 1);
        want.emplace_back(k - 1, k);
    }
    want.emplace_back(36, 39);
    EXPECT_EQ(bands_of(p), want);
}

TEST(WoodMeshTest, ASlopeChangeAtEverySampleIsTheWorstCase)
{
    std::vector<float> p = jagged(PROFILE_LENGTH);
    std::vector<Band> bands = bands_of(p);
    ASSERT_EQ(bands.size(), 511u);
    for (int b = 0; b < 511; b++)
        EXPECT_EQ(bands[b], Band(b, b + 1));
    EXPECT_LE(511 * WOOD_BAND_VERTICES, MAX_WOOD_VERTICES);
}

TEST(WoodMeshTest, OneSampleHasCapsButNoSide)
{
    std::vector<float> p(1, 0.5f);
    EXPECT_EQ(build_wood_caps(p.data(), 1, mesh.data()), WOOD_CAP_VERTICES);
    EXPECT_EQ(build_wood_side(p.data(), 1, mesh.data()), 0);
    EXPECT_FLOAT_EQ(mesh[3].pos.y, 3.0f);  // the right cap is at sample 0 too, radius 6 x 0.5
}

TEST(WoodMeshTest, VerticesSitOnTheTurnedSurface)
{
    std::vector<float> p = jagged(PROFILE_LENGTH);
    build_wood_caps(p.data(), PROFILE_LENGTH, mesh.data());
    // segment l at angle l x pi / 16; cap vertex 1 is sample 0 at segment l, vertex 3 the last sample
    for (int l = 0; l < 32; l++) {
        const Vertex& first = mesh[6 * l + 1];
        const Vertex& last = mesh[6 * l + 3];
        float theta = float((2 * l) * 0.09817477042468103);
        EXPECT_EQ(first.pos.x, 0);
        EXPECT_FLOAT_EQ(last.pos.x, 51.1f);
        EXPECT_NEAR(first.pos.y, std::cos(theta) * p[0] * 6, 1e-6);
        EXPECT_NEAR(first.pos.z, std::sin(theta) * p[0] * 6, 1e-6);
        EXPECT_NEAR(last.pos.z, std::sin(theta) * p[511] * 6, 1e-6);
        // the picture is projected along the axis
        EXPECT_FLOAT_EQ(first.texcoord.x, first.pos.y * 0.1f);
        EXPECT_FLOAT_EQ(first.texcoord.y, first.pos.z * 0.1f);
        // one-sided slopes at the ends: samples 0 and 1, 510 and 511, divisor 1
        EXPECT_FLOAT_EQ(first.normal.x, (p[0] - p[1]) * 6);
        EXPECT_NEAR(first.normal.y, std::cos(theta), 1e-6);
        EXPECT_FLOAT_EQ(last.normal.x, (p[510] - p[511]) * 6);
    }
    // the centres of the caps
    EXPECT_EQ(mesh[2].normal.x, -1);
    EXPECT_EQ(mesh[2].pos.x, 0);
    EXPECT_EQ(mesh[5].normal.x, 1);
    EXPECT_FLOAT_EQ(mesh[5].pos.x, 51.1f);

    // inside, the central difference over samples k - 1 and k + 1 gives the normal
    build_wood_side(p.data(), PROFILE_LENGTH, mesh.data());
    const Vertex& inner = mesh[WOOD_BAND_VERTICES * 100];  // band 100 starts at sample 100, segment 0
    EXPECT_FLOAT_EQ(inner.pos.x, 10.0f);
    EXPECT_FLOAT_EQ(inner.normal.x, (p[99] - p[101]) * 6);
    EXPECT_FLOAT_EQ(inner.normal.y, 2);
}

TEST(WoodMeshTest, EveryTriangleFacesOutwards)
{
    std::vector<float> p = jagged(PROFILE_LENGTH);
    int caps = build_wood_caps(p.data(), PROFILE_LENGTH, mesh.data());
    for (int t = 0; t < caps; t += 3) {
        vec3 n = facing(&mesh[t]);
        float want = (t / 3) % 2 == 0 ? -1 : 1;  // left cap, then right cap, per segment
        EXPECT_GT(n.x * want, 0) << "cap triangle " << t / 3;
    }
    int side = build_wood_side(p.data(), PROFILE_LENGTH, mesh.data());
    for (int t = 0; t < side; t += 3) {
        vec3 centre = (mesh[t].pos + mesh[t + 1].pos + mesh[t + 2].pos) * (1.0f / 3);
        EXPECT_GT(dot(facing(&mesh[t]), vec3(0, centre.y, centre.z)), 0) << "side triangle " << t / 3;
    }
}

namespace {

// The wood seen from above (+z) in an orthographic view 60 units wide, lit
// from above, against a blue background, with "wood.jpg" in the working directory.
class DrawWoodTest : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        write_flat_jpeg("wood.jpg", 16);
        glViewport(0, 0, scr_width, scr_height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float half_height = 30.0f * scr_height / scr_width;
        glOrthof(-30, 30, -half_height, half_height, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHT0);
    }
    void TearDown() override
    {
        glDisable(GL_DEPTH_TEST);
        InTempDir::TearDown();
    }
    // pixel of the world point (x, y) in the top view
    static std::array<int, 3> seen_at(float x, float y)
    {
        float scale = scr_width / 60.0f;
        return pixel_at(int(scr_width / 2 + x * scale), int(scr_height / 2 - y * scale));
    }
};

}  // namespace

TEST_F(DrawWoodTest, NothingToDrawLeavesTheGLStateAlone)
{
    GLint bound_before, bound_after;
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_before);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    draw_wood(p.data(), 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_after);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(bound_after, bound_before);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(after[i], before[i]);
    EXPECT_TRUE(near_color(seen_at(0, 0), {0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawWoodTest, ABlankIsDrawnCentredAndTheStateRestored)
{
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    draw_wood(p.data(), PROFILE_LENGTH);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0);  // the centring translation was popped

    // radius 3 around the axis, from x = -25.6 to 25.5: wood inside, background outside
    for (float x : {-25.0f, 0.0f, 25.0f})
        EXPECT_FALSE(near_color(seen_at(x, 0), {0, 0, 255}, 20)) << "x " << x;
    EXPECT_FALSE(near_color(seen_at(0, 2.5f), {0, 0, 255}, 20));
    EXPECT_TRUE(near_color(seen_at(0, 4), {0, 0, 255}));
    EXPECT_TRUE(near_color(seen_at(27, 0), {0, 0, 255}));
    EXPECT_TRUE(near_color(seen_at(-27, 0), {0, 0, 255}));
}

TEST_F(DrawWoodTest, APieceIsCentredOnItsOwnLength)
{
    std::vector<float> p(100, 0.5f);
    draw_wood(p.data(), 100);  // from x = -5 to 4.9
    EXPECT_FALSE(near_color(seen_at(-4.5f, 0), {0, 0, 255}, 20));
    EXPECT_FALSE(near_color(seen_at(4.5f, 0), {0, 0, 255}, 20));
    EXPECT_TRUE(near_color(seen_at(-6, 0), {0, 0, 255}));
    EXPECT_TRUE(near_color(seen_at(6, 0), {0, 0, 255}));
}

TEST(DrawWoodDeathTest, NegativeLengthStops)
{
    float p[1] = {0.5f};
    EXPECT_DEATH(draw_wood(p, -1), "length > 0");
}
