// test_wood_mesh.cpp: the turned-wood mesh: end caps, band merging, vertices
// and winding, and drawing it from GL buffers in a real GL ES context, pixel
// for pixel as the plain triangle list drawn from client memory
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "render/glu.h"
#include "render/wood_mesh.h"
#include "sim/wood.h"

namespace {

using Band = std::pair<int, int>;

// the corners of every triangle of the mesh of profile, in drawing order:
// the caps' WOOD_CAP_INDICES, then the side's
std::vector<Vertex> corners_of(const float* profile, int length)
{
    WoodMesh mesh;
    build_wood_mesh(profile, length, &mesh);
    std::vector<Vertex> corners;
    for (GLushort i : mesh.indices)
        corners.push_back(mesh.vertices.at(i));
    return corners;
}

std::vector<Vertex> corners_of(const std::vector<float>& profile)
{
    return corners_of(profile.data(), int(profile.size()));
}

// the samples at the two ends of each band built for profile
std::vector<Band> bands_of(const std::vector<float>& profile)
{
    std::vector<Vertex> corners = corners_of(profile);
    int side = int(corners.size()) - WOOD_CAP_INDICES;
    EXPECT_EQ(side % WOOD_BAND_INDICES, 0);
    std::vector<Band> bands;
    for (int v = WOOD_CAP_INDICES; v < int(corners.size()); v += WOOD_BAND_INDICES)
        bands.emplace_back(int(std::lround(corners[v].pos.x * 10)), int(std::lround(corners[v + 2].pos.x * 10)));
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

// slopes 0.00022 x i (0.00011 at sample 0): 0.001 of drift takes five samples
std::vector<float> slow_curve(int length)
{
    std::vector<float> p(length);
    for (int i = 0; i < length; i++)
        p[i] = 0.5f - 0.00011f * i * i;
    return p;
}

// ---- the reference: the plain list of every triangle's corners, built
// straight from the rules of the mesh, to be drawn from client memory ----

Vertex reference_vertex(const float* p, int length, int x, int l)
{
    int hi = std::min(x + 1, length - 1), lo = std::max(x - 1, 0);
    float theta = float((2 * l) * 0.09817477042468103);
    float c = std::cos(theta), s = std::sin(theta), r = p[x] * 6;
    Vertex v;
    v.pos = vec3(float(x * 0.1), c * r, s * r);
    v.normal = vec3((p[lo] - p[hi]) * 6, (hi - lo) * c, (hi - lo) * s);
    v.texcoord = vec2(float(v.pos.y * 0.1), float(v.pos.z * 0.1));
    return v;
}

void reference_band(const float* p, int length, int a, int b, std::vector<Vertex>* out)
{
    for (int l = 0; l < 32; l++) {
        for (const auto& corner : {std::make_pair(a, l), std::make_pair(a, l + 1), std::make_pair(b, l),
                                   std::make_pair(a, l + 1), std::make_pair(b, l + 1), std::make_pair(b, l)})
            out->push_back(reference_vertex(p, length, corner.first, corner.second));
    }
}

// the caps' corners and the side's, the two lists drawn one after the other
std::pair<std::vector<Vertex>, std::vector<Vertex>> reference_mesh(const std::vector<float>& profile)
{
    const float* p = profile.data();
    int length = int(profile.size()), n = length - 1;
    std::vector<Vertex> caps, side;
    Vertex left, right;
    left.normal = vec3(-1, 0, 0);
    right.pos = vec3(float(n * 0.1), 0, 0);
    right.normal = vec3(1, 0, 0);
    for (int l = 0; l < 32; l++) {
        caps.push_back(reference_vertex(p, length, 0, l + 1));
        caps.push_back(reference_vertex(p, length, 0, l));
        caps.push_back(left);
        caps.push_back(reference_vertex(p, length, n, l));
        caps.push_back(reference_vertex(p, length, n, l + 1));
        caps.push_back(right);
    }
    float prev = wood_derivate(p, length, 0);
    int f = 0;
    for (int k = 1; k < length; k++) {
        float g = wood_derivate(p, length, k);
        if (std::fabs(prev - g) <= 0.001)
            continue;
        if (f < k - 1)
            reference_band(p, length, f, k - 1, &side);
        reference_band(p, length, k - 1, k, &side);
        prev = g;
        f = k;
    }
    if (f < length - 1)
        reference_band(p, length, f, length - 1, &side);
    return {caps, side};
}

bool same_bits(const std::vector<Vertex>& a, const std::vector<Vertex>& b)
{
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

// a blank, a slow curve, the worst case, half a broken piece, a single sample
std::vector<std::vector<float>> sample_profiles()
{
    std::vector<float> half = jagged(100);
    for (int i = 50; i < 100; i++)
        half[i] = 0.7f;
    return {std::vector<float>(PROFILE_LENGTH, 0.5f), slow_curve(PROFILE_LENGTH), jagged(PROFILE_LENGTH),
            half, std::vector<float>(1, 0.4f)};
}

}  // namespace

TEST(WoodMeshTest, TrianglesAreTheReferenceListBitForBit)
{
    for (const std::vector<float>& p : sample_profiles()) {
        SCOPED_TRACE(p.size());
        auto reference = reference_mesh(p);
        std::vector<Vertex> corners = corners_of(p);
        ASSERT_GE(corners.size(), size_t(WOOD_CAP_INDICES));
        std::vector<Vertex> caps(corners.begin(), corners.begin() + WOOD_CAP_INDICES);
        std::vector<Vertex> side(corners.begin() + WOOD_CAP_INDICES, corners.end());
        EXPECT_TRUE(same_bits(caps, reference.first));
        EXPECT_TRUE(same_bits(side, reference.second));
    }
}

TEST(WoodMeshTest, EachRingIsStoredOnce)
{
    // a blank: the two end rings and the two cap centres
    WoodMesh mesh;
    build_wood_mesh(std::vector<float>(PROFILE_LENGTH, 0.5f).data(), PROFILE_LENGTH, &mesh);
    EXPECT_EQ(mesh.vertices.size(), size_t(2 * WOOD_RING_VERTICES + 2));
    // the worst case: a ring for every sample, still within 16-bit indices
    std::vector<float> worst = jagged(PROFILE_LENGTH);
    build_wood_mesh(worst.data(), PROFILE_LENGTH, &mesh);
    EXPECT_EQ(mesh.vertices.size(), size_t(PROFILE_LENGTH * WOOD_RING_VERTICES + 2));
    EXPECT_EQ(mesh.indices.size(), size_t(WOOD_CAP_INDICES + 511 * WOOD_BAND_INDICES));
}

TEST(WoodMeshTest, FreshBlankIsTwoCapsAndOneBand)
{
    std::vector<float> blank(PROFILE_LENGTH, 0.5f);
    EXPECT_EQ(corners_of(blank).size(), size_t(WOOD_CAP_INDICES + WOOD_BAND_INDICES));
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
    std::vector<float> p = slow_curve(40);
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
}

TEST(WoodMeshTest, OneSampleHasCapsButNoSide)
{
    std::vector<float> p(1, 0.5f);
    std::vector<Vertex> mesh = corners_of(p);
    EXPECT_EQ(mesh.size(), size_t(WOOD_CAP_INDICES));
    EXPECT_FLOAT_EQ(mesh[3].pos.y, 3.0f);  // the right cap is at sample 0 too, radius 6 x 0.5
}

TEST(WoodMeshTest, VerticesSitOnTheTurnedSurface)
{
    std::vector<float> p = jagged(PROFILE_LENGTH);
    std::vector<Vertex> mesh = corners_of(p);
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
    const Vertex& inner = mesh[WOOD_CAP_INDICES + WOOD_BAND_INDICES * 100];  // band 100 starts at sample 100, segment 0
    EXPECT_FLOAT_EQ(inner.pos.x, 10.0f);
    EXPECT_FLOAT_EQ(inner.normal.x, (p[99] - p[101]) * 6);
    EXPECT_FLOAT_EQ(inner.normal.y, 2);
}

TEST(WoodMeshTest, EveryTriangleFacesOutwards)
{
    std::vector<float> p = jagged(PROFILE_LENGTH);
    std::vector<Vertex> mesh = corners_of(p);
    for (int t = 0; t < WOOD_CAP_INDICES; t += 3) {
        vec3 n = facing(&mesh[t]);
        float want = (t / 3) % 2 == 0 ? -1 : 1;  // left cap, then right cap, per segment
        EXPECT_GT(n.x * want, 0) << "cap triangle " << t / 3;
    }
    for (int t = WOOD_CAP_INDICES; t < int(mesh.size()); t += 3) {
        vec3 centre = (mesh[t].pos + mesh[t + 1].pos + mesh[t + 2].pos) * (1.0f / 3);
        EXPECT_GT(dot(facing(&mesh[t]), vec3(0, centre.y, centre.z)), 0) << "side triangle " << t / 3;
    }
}

namespace {

// Cuts made one after another on one profile: each lowers samples first to
// end - 1 to depth, or, with depth 0, smooths them to a straight line.
struct Cut {
    int first, end;
    float depth;
};

void apply(std::vector<float>& p, const Cut& cut)
{
    for (int i = cut.first; i < cut.end; i++)
        p[i] = cut.depth > 0 ? std::min(p[i], cut.depth) : p[cut.first] + (p[cut.end - 1] - p[cut.first]) * float(i - cut.first) / float(cut.end - 1 - cut.first);
}

// grooves that add bands, a flat that merges many, the ends (the caps' rings),
// a change that keeps every band, and cuts near the start that move every band after them
const Cut cut_sequence[] = {
    {250, 262, 0.3f}, {240, 250, 0.35f}, {0, 3, 0.45f},   {509, 512, 0.4f}, {100, 400, 0},
    {5, 9, 0.2f},     {5, 40, 0},        {300, 301, 0.1f}, {301, 302, 0.29f}, {20, 22, 0.41f},
    {-1, -1, 0},
};

// the corners of every triangle of a mirror's mesh, in drawing order, its
// vertices taken from those given
std::vector<Vertex> corners_of(const WoodMirror& m, const std::vector<Vertex>& vertices)
{
    std::vector<GLushort> indices;
    indices.resize(wood_indices(m, nullptr, &indices));
    std::vector<Vertex> corners;
    for (GLushort i : indices)
        corners.push_back(vertices.at(i));
    return corners;
}

std::vector<Vertex> corners_of(const WoodMirror& m)
{
    return corners_of(m, m.vertices);
}

// a copy that, like a GL buffer, takes only what each update says it rewrote
void take_rewritten(const WoodMirror& m, std::vector<Vertex>* copy)
{
    copy->resize(m.vertices.size());
    for (GLushort x : m.rewritten_rings)
        for (int l = 0; l < WOOD_RING_VERTICES; l++)
            (*copy)[x * WOOD_RING_VERTICES + l] = m.vertices[x * WOOD_RING_VERTICES + l];
    if (m.rewrote_centres)
        for (size_t v = m.length * WOOD_RING_VERTICES; v < m.vertices.size(); v++)
            (*copy)[v] = m.vertices[v];
}

// a small deterministic generator for random cuts
unsigned next_random(unsigned* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

}  // namespace

TEST(WoodMirrorTest, EachUpdateGivesTheFullRebuildsTrianglesAndSaysWhatItRewrote)
{
    for (const std::vector<float>& start : {std::vector<float>(PROFILE_LENGTH, 0.5f), slow_curve(PROFILE_LENGTH),
                                            jagged(PROFILE_LENGTH)}) {
        std::vector<float> p = start;
        WoodMirror mirror;
        std::vector<Vertex> copy;
        update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
        take_rewritten(mirror, &copy);
        for (const Cut* cut = cut_sequence; cut->first >= 0; cut++) {
            SCOPED_TRACE(testing::Message() << "start " << start[1] << ", cut at " << cut->first);
            apply(p, *cut);
            update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
            take_rewritten(mirror, &copy);
            std::vector<Vertex> want = corners_of(p);
            EXPECT_TRUE(same_bits(corners_of(mirror), want));
            EXPECT_TRUE(same_bits(corners_of(mirror, copy), want)) << "what the update said it rewrote";
            // every ring sits in its fixed place
            EXPECT_EQ(mirror.vertices.size(), size_t(PROFILE_LENGTH * WOOD_RING_VERTICES + 2));
        }
    }
}

TEST(WoodMirrorTest, RandomCutsAndNewLengthsStayTheFullRebuild)
{
    unsigned state = 7;
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    WoodMirror mirror;
    std::vector<Vertex> copy;
    int length = PROFILE_LENGTH;
    for (int step = 0; step < 300; step++) {
        if (step % 50 == 49) {
            // another piece: a new length rewrites everything
            length = 1 + int(next_random(&state) % PROFILE_LENGTH);
        } else {
            int first = int(next_random(&state) % length);
            int end = std::min(length, first + 1 + int(next_random(&state) % 30));
            float depth = step % 7 == 0 ? 0 : 0.05f + float(next_random(&state) % 400) / 1000;
            if (end - first > 1 || depth > 0)
                apply(p, {first, end, depth});
        }
        update_wood_mirror(p.data(), length, &mirror);
        take_rewritten(mirror, &copy);
        std::vector<Vertex> want = corners_of(p.data(), length);
        ASSERT_TRUE(same_bits(corners_of(mirror), want)) << "step " << step;
        ASSERT_TRUE(same_bits(corners_of(mirror, copy), want)) << "step " << step;
    }
}

TEST(WoodMirrorTest, ACutRewritesOnlyTheRingsAndBandsItReaches)
{
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    for (int i = 0; i < PROFILE_LENGTH; i += 4)
        p[i] = 0.45f;  // a band per sample: 511 of them
    WoodMirror mirror;
    update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
    p[300] = 0.3f;
    update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
    // samples 299 to 301 read sample 300; the bands stay
    EXPECT_EQ(mirror.rewritten_rings, (std::vector<GLushort>{299, 300, 301}));
    EXPECT_FALSE(mirror.rewrote_centres);
    EXPECT_EQ(mirror.joints.size(), size_t(512));

    // a flat from 300 to 311 merges bands
    std::fill(p.begin() + 300, p.begin() + 312, 0.45f);
    update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
    ASSERT_FALSE(mirror.rewritten_rings.empty());
    EXPECT_GE(mirror.rewritten_rings.front(), 299);
    EXPECT_LE(mirror.rewritten_rings.back(), 312);
    EXPECT_LT(mirror.joints.size(), size_t(512));
    EXPECT_TRUE(same_bits(corners_of(mirror), corners_of(p)));

    // nothing changed: nothing rewritten
    update_wood_mirror(p.data(), PROFILE_LENGTH, &mirror);
    EXPECT_TRUE(mirror.rewritten_rings.empty());
}

namespace {

// steps of random height and width with a slope between some of them, as a
// piece looks late in a level: grooves, walls and ridges of every size
std::vector<float> stepped(int length, unsigned seed)
{
    std::vector<float> p(length);
    float radius = 0.5f;
    for (int i = 0; i < length; i++) {
        if (next_random(&seed) % 6 == 0)
            radius = 0.05f + float(next_random(&seed) % 450) / 1000;
        else if (next_random(&seed) % 4 == 0)
            radius = std::max(0.05f, radius - 0.01f);
        p[i] = radius;
    }
    return p;
}

// Eyes in the piece's own coordinates (x from 0 to 51.1 along a whole
// piece): beside it near and far, steeply above, beyond each end on and
// off the axis, close over a groove, level with an end cap's plane.
const vec3 eyes[] = {
    {25.6f, -30, 5},  {25.6f, 0, 300},  {3, -2, 60},      {-40, 0, 0},    {-40, 3, -2}, {95, 0, 0},
    {90, -12, 20},    {12, 4.5f, -1},   {0, -20, 10},     {51.1f, 5, 30}, {40, -900, 10},
};

struct Triangle {
    GLushort at[3];
    bool operator==(const Triangle& o) const { return memcmp(at, o.at, sizeof at) == 0; }
};

std::vector<Triangle> triangles_of(const std::vector<GLushort>& indices)
{
    std::vector<Triangle> out(indices.size() / 3);
    memcpy(out.data(), indices.data(), out.size() * sizeof(Triangle));
    return out;
}

// n . (eye - a) of triangle t, in double from its float corners: above 0
// when it faces the eye
double facing_eye(const std::vector<Vertex>& vertices, const Triangle& t, const vec3& eye)
{
    const vec3 &a = vertices[t.at[0]].pos, &b = vertices[t.at[1]].pos, &c = vertices[t.at[2]].pos;
    double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return n[0] * (double(eye.x) - a.x) + n[1] * (double(eye.y) - a.y) + n[2] * (double(eye.z) - a.z);
}

}  // namespace

TEST(WoodIndicesTest, WhatIsLeftOutFacesAwayAndWhatIsKeptKeepsItsOrder)
{
    std::vector<std::vector<float>> profiles = sample_profiles();
    profiles.push_back(stepped(PROFILE_LENGTH, 3));
    profiles.push_back(stepped(300, 11));
    for (const std::vector<float>& p : profiles) {
        WoodMirror mirror;
        update_wood_mirror(p.data(), int(p.size()), &mirror);
        std::vector<GLushort> all, kept;
        all.resize(wood_indices(mirror, nullptr, &all));
        std::vector<Triangle> every = triangles_of(all);
        for (const vec3& centre_eye : eyes) {
            // turned round the axis, as the spinning piece shows every side to the eye
            for (float turn : {0.0f, 0.7f, 2.2f, 3.14159f, 4.9f}) {
                vec3 eye(centre_eye.x, centre_eye.y * std::cos(turn) - centre_eye.z * std::sin(turn),
                         centre_eye.y * std::sin(turn) + centre_eye.z * std::cos(turn));
                SCOPED_TRACE(testing::Message() << p.size() << " samples, eye " << eye.x << " " << eye.y << " "
                                                << eye.z);
                kept.resize(wood_indices(mirror, &eye, &kept));
                std::vector<Triangle> shown = triangles_of(kept);
                size_t next = 0;
                for (const Triangle& t : every) {
                    if (next < shown.size() && shown[next] == t) {
                        next++;
                        continue;
                    }
                    ASSERT_LT(facing_eye(mirror.vertices, t, eye), 0)
                        << "triangle " << t.at[0] << " " << t.at[1] << " " << t.at[2] << " faces the eye";
                }
                ASSERT_EQ(next, shown.size()) << "kept triangles out of their order";
            }
        }
    }
}

TEST(WoodIndicesTest, TheEyeSeesHalfThePieceFromBesideItAndOneCapFromItsAxis)
{
    std::vector<float> blank(PROFILE_LENGTH, 0.5f);
    WoodMirror mirror;
    update_wood_mirror(blank.data(), PROFILE_LENGTH, &mirror);
    std::vector<GLushort> kept;
    // far beside the middle: the 16 quads turned towards it, and a segment
    // either side still turned a little; neither cap
    vec3 beside(25.5f, 0, -1000);
    kept.resize(wood_indices(mirror, &beside, &kept));
    EXPECT_EQ(kept.size(), size_t(16 * 6));
    // on the axis beyond the left end: the left cap alone, all 32 triangles
    vec3 end_on(-30, 0, 0);
    kept.resize(wood_indices(mirror, &end_on, &kept));
    ASSERT_EQ(kept.size(), size_t(32 * 3));
    for (size_t i = 0; i < kept.size(); i += 3)
        EXPECT_EQ(kept[i + 2], PROFILE_LENGTH * WOOD_RING_VERTICES) << "the left cap's centre";

    // a piece of steps from the play camera's distance: its walls turned
    // towards the eye are kept all round, yet well over a third of it goes
    std::vector<float> steps = stepped(PROFILE_LENGTH, 3);
    update_wood_mirror(steps.data(), PROFILE_LENGTH, &mirror);
    std::vector<GLushort> all;
    all.resize(wood_indices(mirror, nullptr, &all));
    vec3 player(25.6f, -25, -16);
    kept.resize(wood_indices(mirror, &player, &kept));
    EXPECT_LT(kept.size(), all.size() * 6 / 10);
    EXPECT_GT(kept.size(), all.size() * 4 / 10);
}

namespace {

// The wood seen from above (+z) in an orthographic view 60 units wide, lit
// from above, against a blue background, with "wood.jpg" in the working directory.
class DrawWoodTest : public InTempDir {
protected:
    void SetUp() override
    {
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

namespace {

// The wood in perspective, tilted and turned as on the lathe, lit by two
// coloured lights, read back whole: the reference list drawn from client
// memory and draw_wood's buffers must give the same picture.
class WoodPictureTest : public InTempDir {
protected:
    void SetUp() override
    {
        write_flat_jpeg("wood.jpg", 16);
        // draw_wood loads its texture once per process: draw something to learn it
        std::vector<float> blank(PROFILE_LENGTH, 0.5f);
        draw_wood(blank.data(), PROFILE_LENGTH);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
    }

    template <typename Draw>
    Pixels picture(Draw draw)
    {
        return picture(vec3(-10, -40, 25), 37, draw);
    }

    // the wood turned by turn degrees about its axis, seen from eye
    template <typename Draw>
    Pixels picture(const vec3& eye, float turn, Draw draw)
    {
        glViewport(0, 0, scr_width, scr_height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50, float(scr_width) / scr_height, 0.01f, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 0, 1);
        set_light(vec3(-20, -30, 30), color(1, 0.9f, 0.7f, 1), false);
        set_light(vec3(30, 10, 5), color(0.3f, 0.4f, 1, 1), false);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // back faces culled, as the game draws: draw_wood then hands GL only
        // the triangles that may face the eye
        glEnable(GL_CULL_FACE);
        glPushMatrix();
        glRotatef(turn, 1, 0, 0);
        if (m_mirrored)
            glScalef(1, 1, -1);
        draw();
        glPopMatrix();
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        kill_lights();
        Pixels pixels(size_t(scr_width) * scr_height * 4);
        glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Pixels drawn(const std::vector<float>& p, const vec3& eye = vec3(-10, -40, 25), float turn = 37)
    {
        return picture(eye, turn, [&] { draw_wood(p.data(), int(p.size())); });
    }

    // the reference list as the state guard, centring and material of draw_wood frame it
    Pixels reference(const std::vector<float>& p, const vec3& eye = vec3(-10, -40, 25), float turn = 37)
    {
        auto mesh = reference_mesh(p);
        return picture(eye, turn, [&] {
            GLState state;
            state.enable(GL_TEXTURE_2D);
            state.enable(GL_LIGHTING);
            glPushMatrix();
            glTranslatef(float(-int(p.size()) * 0.05), 0, 0);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
            glBindTexture(GL_TEXTURE_2D, GLuint(m_texture));
            draw_array(GL_TRIANGLES, mesh.first.data(), int(mesh.first.size()));
            draw_array(GL_TRIANGLES, mesh.second.data(), int(mesh.second.size()));
            glPopMatrix();
        });
    }

    GLint m_texture = 0;
    bool m_mirrored = false;  // the model-view matrix turns the piece inside out
};

}  // namespace

TEST_F(WoodPictureTest, BuffersDrawTheReferencePicturePixelForPixel)
{
    for (const std::vector<float>& p : sample_profiles()) {
        SCOPED_TRACE(p.size());
        Pixels want = reference(p);
        ASSERT_GT(pixels_over_blue(want), 100);
        EXPECT_EQ(differing_pixels(drawn(p), want), 0);
        EXPECT_EQ(differing_pixels(drawn(p), want), 0) << "drawn again from the kept buffers";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint array_buffer = -1, element_buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
    EXPECT_EQ(array_buffer, 0);
    EXPECT_EQ(element_buffer, 0);
}

TEST_F(WoodPictureTest, EveryViewIsDrawnAsTheReference)
{
    // only the triangles that may face the eye are drawn, in their order:
    // from steeply above, end-on along the axis, close to a groove, far off,
    // from below, with the piece turned to several angles
    const vec3 views[] = {{-10, -40, 25}, {0, -1, 60},    {-70, 0.5f, 0.5f}, {70, 2, -1},   {5, -9, 3},
                          {3, -300, 40},  {-50, 500, -300}, {8, -20, -30},     {-26, -1, 0}};
    std::vector<float> waves(PROFILE_LENGTH);
    for (int i = 0; i < PROFILE_LENGTH; i++)
        waves[i] = 0.3f + 0.15f * std::sin(i / 40.0f);
    for (const std::vector<float>& p : {jagged(PROFILE_LENGTH), waves, stepped(PROFILE_LENGTH, 5), stepped(120, 9)}) {
        for (const vec3& eye : views) {
            for (float turn : {0.0f, 37.0f, 100.0f, 200.0f, 290.0f}) {
                SCOPED_TRACE(testing::Message() << p.size() << " samples from " << eye.x << " " << eye.y << " "
                                                << eye.z << " turned " << turn);
                Pixels want = reference(p, eye, turn);
                ASSERT_GT(pixels_over_blue(want), 20);
                EXPECT_EQ(differing_pixels(drawn(p, eye, turn), want), 0);
            }
        }
    }
}

TEST_F(WoodPictureTest, AMirroredPieceIsDrawnAsTheReference)
{
    // mirrored, GL takes the piece's inside for its front: what faces the
    // eye is no longer what faces it in the piece's own coordinates
    m_mirrored = true;
    std::vector<float> p = stepped(PROFILE_LENGTH, 5);
    for (const vec3& eye : {vec3(-10, -40, 25), vec3(3, -300, 40), vec3(-70, 0.5f, 0.5f)}) {
        Pixels want = reference(p, eye, 37);
        ASSERT_GT(pixels_over_blue(want), 20);
        EXPECT_EQ(differing_pixels(drawn(p, eye, 37), want), 0);
    }
}

TEST_F(WoodPictureTest, EveryFrameOfACutIsDrawnAsTheReference)
{
    // frame after frame, as the turning piece is cut: the buffers drawn
    // take turns, so each must catch up with the cut of the frame before too
    for (const std::vector<float>& start : {std::vector<float>(PROFILE_LENGTH, 0.5f), jagged(PROFILE_LENGTH)}) {
        std::vector<float> p = start;
        drawn(p);
        for (const Cut* cut = cut_sequence; cut->first >= 0; cut++) {
            SCOPED_TRACE(testing::Message() << "start " << start[1] << ", cut at " << cut->first);
            apply(p, *cut);
            EXPECT_EQ(differing_pixels(drawn(p), reference(p)), 0);
        }
    }
}

TEST_F(WoodPictureTest, AProfileChangedInPlaceIsDrawnAsItIsNow)
{
    // the same array, as cut_profile is: cut once, then more than the kept
    // meshes in between before the first profile comes back
    std::vector<float> p(PROFILE_LENGTH, 0.5f);
    drawn(p);
    p[300] = 0.2f;
    EXPECT_EQ(differing_pixels(drawn(p), reference(p)), 0) << "after a cut";
    std::vector<float> first = p;
    for (int i = 0; i < 12; i++) {
        std::vector<float> other(PROFILE_LENGTH, 0.3f + 0.01f * i);
        drawn(other);
    }
    EXPECT_EQ(differing_pixels(drawn(first), reference(first)), 0) << "after many others";
    std::vector<float> piece(first.begin(), first.begin() + 200);
    EXPECT_EQ(differing_pixels(drawn(piece), reference(piece)), 0) << "the first samples only";
}
