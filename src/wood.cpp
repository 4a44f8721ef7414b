// wood.cpp: the wood as a radius profile, the target shapes and levels,
// cutting with motor, stress and breaking, and the turned-wood mesh
//
// [SECTION] shapes and levels
// [SECTION] profiles
// [SECTION] cutting, motor and stress
// [SECTION] turned-wood mesh
#include "wood.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "sound.h"

// ---------------------------------------------------------------------------
// [SECTION] shapes and levels
// ---------------------------------------------------------------------------

namespace {

// The grooves of the targets, each hole as type, x1, x2, y1, y2.
// clang-format off
const Hole plain[] = {
    {2, 34, 51, 0.5f, 0.3f},
    {2, 51, 102, 0.3f, 0.3f},
    {2, 102, 119, 0.3f, 0.5f},
    {2, 187, 204, 0.5f, 0.3f},
    {2, 204, 307, 0.3f, 0.3f},
    {2, 307, 324, 0.3f, 0.5f},
    {2, 392, 409, 0.5f, 0.3f},
    {2, 409, 460, 0.3f, 0.3f},
    {2, 460, 477, 0.3f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole round_middle[] = {
    {2, 102, 204, 0.5f, 0.1f},
    {1, 204, 307, 0.5f, 0.3f},
    {2, 307, 409, 0.1f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole wide_hole[] = {
    {1, 128, 384, 0.7f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole three_sharps[] = {
    {2, 86, 128, 0.5f, 0.1f},
    {2, 128, 170, 0.1f, 0.5f},
    {2, 214, 256, 0.5f, 0.1f},
    {2, 256, 298, 0.1f, 0.5f},
    {2, 342, 384, 0.5f, 0.1f},
    {2, 384, 426, 0.1f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole sawtooth[] = {
    {2, 34, 51, 0.5f, 0.3f},
    {2, 51, 68, 0.3f, 0.5f},
    {2, 85, 102, 0.5f, 0.3f},
    {2, 102, 119, 0.3f, 0.5f},
    {2, 136, 153, 0.5f, 0.3f},
    {2, 153, 170, 0.3f, 0.5f},
    {2, 341, 358, 0.5f, 0.3f},
    {2, 358, 375, 0.3f, 0.5f},
    {2, 392, 409, 0.5f, 0.3f},
    {2, 409, 426, 0.3f, 0.5f},
    {2, 443, 460, 0.5f, 0.3f},
    {2, 460, 477, 0.3f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole three_curves[] = {
    {1, 102, 204, 0.5f, 0.1f},
    {1, 204, 307, 0.5f, 0.1f},
    {1, 307, 409, 0.5f, 0.1f},
    {-1, 0, 0, 0, 0},
};

const Hole cut_balls[] = {
    {1, 102, 204, 0.1f, 0.5f},
    {1, 204, 307, 0.1f, 0.5f},
    {1, 307, 409, 0.1f, 0.5f},
    {2, 409, 451, 0.1f, 0.5f},
    {2, 102, 409, 0.2f, 0.4f},
    {-1, 0, 0, 0, 0},
};

const Hole three_balls[] = {
    {2, 60, 102, 0.5f, 0.1f},
    {1, 102, 204, 0.1f, 0.5f},
    {1, 204, 307, 0.1f, 0.5f},
    {1, 307, 409, 0.1f, 0.5f},
    {2, 409, 451, 0.1f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole hair[] = {
    {1, 86, 170, 0.5f, 0.2f},
    {2, 128, 384, 0.1f, 0.1f},
    {1, 342, 426, 0.5f, 0.2f},
    {-1, 0, 0, 0, 0},
};

const Hole two_balls[] = {
    {2, 0, 102, 0.5f, 0.1f},
    {1, 102, 204, 0.1f, 0.5f},
    {2, 204, 307, 0.1f, 0.1f},
    {1, 307, 409, 0.1f, 0.5f},
    {2, 409, 512, 0.1f, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole nibble[] = {
    {2, 0, 239, 0.1f, 0.1f},
    {1, 239, 273, 0.1f, 0.5f},
    {2, 273, 512, 0.1f, 0.1f},
    {-1, 0, 0, 0, 0},
};

const Hole curveball[] = {
    {2, 0, 64, 0.1f, 0.5f},
    {2, 128, 460, 0.5f, 0.1f},
    {1, 443, 477, 0.4f, 0.3f},
    {2, 460, 512, 0.3f, 0.3f},
    {-1, 0, 0, 0, 0},
};

const Hole worm[] = {
    {1, 0, 512, 0.1f, 1},
    {1, 102, 204, 1, 0.5f},
    {1, 204, 307, 1, 0.5f},
    {1, 307, 409, 1, 0.5f},
    {-1, 0, 0, 0, 0},
};

const Hole wavy[] = {
    {1, 0, 102, 0.8f, 0.1f},
    {1, 102, 204, 0.8f, 1},
    {1, 204, 307, 0.8f, 0.1f},
    {1, 307, 409, 0.8f, 1},
    {1, 409, 512, 0.8f, 0.1f},
    {-1, 0, 0, 0, 0},
};

const float STRESS_RATE = 0.003f;  // stress per unit of speed per second, the same for every shape

// the shapes of each level in playing order: holes, max_score, radius, stress_rate
const Shape level_1[] = {
    {plain, 1000, 0.5f, STRESS_RATE},
    {round_middle, 1000, 0.5f, STRESS_RATE},
    {wide_hole, 2000, 1.0f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

const Shape level_2[] = {
    {three_sharps, 2000, 0.5f, STRESS_RATE},
    {sawtooth, 1000, 0.5f, STRESS_RATE},
    {round_middle, 1000, 0.5f, STRESS_RATE},
    {three_curves, 3000, 0.5f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

const Shape level_3[] = {
    {cut_balls, 2000, 0.5f, STRESS_RATE},
    {three_balls, 4000, 0.5f, STRESS_RATE},
    {three_sharps, 2000, 0.5f, STRESS_RATE},
    {three_curves, 3000, 0.5f, STRESS_RATE},
    {hair, 5000, 0.5f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

const Shape level_4[] = {
    {cut_balls, 2000, 0.5f, STRESS_RATE},
    {two_balls, 4000, 0.5f, STRESS_RATE},
    {hair, 5000, 0.5f, STRESS_RATE},
    {nibble, 6000, 0.5f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

const Shape level_5[] = {
    {two_balls, 4000, 0.5f, STRESS_RATE},
    {nibble, 6000, 0.5f, STRESS_RATE},
    {curveball, 8000, 0.5f, STRESS_RATE},
    {worm, 8000, 1.0f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

const Shape level_6[] = {
    {wavy, 10000, 1.0f, STRESS_RATE},
    {nullptr, 0, 0, 0},
};

// clang-format on
}  // namespace

// The Finnish lines are Latin-1: \xE4 is a-umlaut, \xC4 A-umlaut.
const Level levels[] = {
    {level_1,
     "Level 1: Introduction\n\nYou are broke, bored and lonely, looking for a job.\n"
     "One day, you spot a job advertisement in a local magazine.\n"
     "A woodworks firm is looking for an addition to their\n"
     "staff that is able to handle the difficulties of turning.\n\n"
     "You are determined to spread fear to the world\n"
     "with your uber chisel handling skills!",
     "vrondelpop.mp3", 210, 1000},
    {level_2,
     "Level 2: The beginning\n\nSo you made throught the first level without a hitch.\n"
     "But more is to come! Much more. You move on to new,\n"
     "harder assigments. Be sure to check the new tools\n"
     "available.\n\n"
     "Takaisin vrondeln \xE4\xE4reen!",
     "talttapop.mp3", 180, 2000},
    {level_3,
     "Level 3: Rising\n\nSeems that you are becoming the turning master!\n"
     "More challenging tasks are waiting for you and your\n"
     "skills. Let's see how the next level goes.\n\n"
     "Takaisin vrondeln \xE4\xE4reen.",
     "vrondelpop.mp3", 180, 4000},
    {level_4,
     "Level 4: Getting harder\n\nThe days and nights are blurring together as you work\n"
     "trought the given shapes. All the shapes are starting to\n"
     "look the same. All you can hear anymore is the humming of\n"
     "the motor.\n\n"
     "VRONDELN \xC4\xC4REEN! ASENTO! LEPO!",
     "lightsaberpop.mp3", 120, 5000},
    {level_5,
     "Level 5: On to victory!\n\nCongratulations! You made it this far!\n"
     "vrondeln \xE4\xE4reen >>",
     "talttapop.mp3", 120, 7000},
    {level_6,
     "Level 6: Final showdown!\n\nThink fast and you will gain a place in the hall\n"
     "of fame and earn the respect of others!\n\n"
     "awwyeah!",
     "lightsaberpop.mp3", 40, 1000},
    {nullptr, nullptr, nullptr, 0, 0},
};

const Level* level = levels;
int level_num = 0;
int shape_num = 0;
int shape_score[MAX_SHAPES];
float cut_profile[PROFILE_LENGTH];
float current_shape[PROFILE_LENGTH];
int shape_corners = 0;

float rotation = 0;
float wood_fly = 0;
Spring<float> wood_raise;

// ---------------------------------------------------------------------------
// [SECTION] profiles
// ---------------------------------------------------------------------------

namespace {

const double TARGET_CORNER = 0.005;  // slope change that makes a corner of a target
const float BLANK_DROP_HEIGHT = 20;  // world units above the lathe

void create_line(float* profile, int length, const Hole* hole)
{
    for (int j = hole->x1; j < hole->x2; j++) {
        if (j < 0 || j >= length)
            continue;
        int k = j - hole->x1;
        float v = hole->y1 + (1.0f / (hole->x2 - hole->x1)) * (hole->y2 - hole->y1) * k;
        if (v < profile[j])
            profile[j] = v;
    }
}

void create_curve(float* profile, int length, const Hole* hole)
{
    for (int i = hole->x1; i < hole->x2; i++) {
        if (i < 0 || i >= length)
            continue;
        float a = float((i - hole->x1) * M_PI / (hole->x2 - hole->x1));
        float v = hole->y1 + std::sin(a) * (hole->y2 - hole->y1);
        if (v < profile[i])
            profile[i] = v;
    }
}

// Inside the profile wood_derivate is the central difference over 2, and
// halving by a multiplication is exact: the same slopes without a call and a
// division per sample, which the scoring of every frame would pay.
float inner_slope(const float* profile, int x)
{
    return (profile[x - 1] - profile[x + 1]) * 0.5f;
}

// the samples 1 to 511 where the slope differs from the previous sample's by more than limit
int count_slope_changes(const float* profile, double limit)
{
    const int last = PROFILE_LENGTH - 1;
    int count = 0;
    float previous = wood_derivate(profile, PROFILE_LENGTH, 0);
    for (int i = 1; i <= last; i++) {
        float d = i < last ? inner_slope(profile, i) : wood_derivate(profile, PROFILE_LENGTH, last);
        count += std::fabs(d - previous) > limit;
        previous = d;
    }
    return count;
}

}  // namespace

void create_hole(float* profile, int length, const Hole* hole)
{
    assert(hole->x2 > hole->x1);
    if (hole->type == HOLE_LINE)
        create_line(profile, length, hole);
    else if (hole->type == HOLE_CURVE)
        create_curve(profile, length, hole);
    else
        assert(0);
}

void create_wood_profile(const Shape* shape, float* profile)
{
    std::fill(profile, profile + PROFILE_LENGTH, shape->radius);
    for (const Hole* hole = shape->holes; hole->type >= 0; hole++)
        create_hole(profile, PROFILE_LENGTH, hole);
}

float wood_derivate(const float* profile, int length, int x)
{
    assert(x >= 0 && x < length);
    int hi = std::min(x + 1, length - 1);
    int lo = std::max(x - 1, 0);
    return (profile[lo] - profile[hi]) / (hi - lo);
}

void new_shape()
{
    explosion = false;
    motor_on = false;
    motor_been_on = false;
    speed = Spring<float>();
    rotation = 0;
    wood_fly = 0;
    wood_raise = Spring<float>();
    wood_raise.value = BLANK_DROP_HEIGHT;

    const Shape* shape = &level->shapes[shape_num];
    std::fill(cut_profile, cut_profile + PROFILE_LENGTH, shape->radius);
    create_wood_profile(shape, current_shape);
    int count = count_slope_changes(current_shape, TARGET_CORNER);
    // half as many slope changes again as the target has are forgiven
    shape_corners = count + count / 2;
}

// ---------------------------------------------------------------------------
// [SECTION] cutting, motor and stress
// ---------------------------------------------------------------------------

Spring<float> speed;
bool motor_on = false;
bool motor_been_on = false;
bool explosion = false;
float stress[NUM_BLADES];
float blade_x = 0;

namespace {

const float MOTOR_SPEED = 1000;     // degrees per second at full speed
const float BREAK_RADIUS = 0.05f;   // profile units: thinner than this the wood breaks
const float CHIPS_PER_SECOND = 10;  // per sample being cut
const double KINK = 0.01;           // slope change that counts as a kink when scoring
const int SMOOTHING_REACH = 9;      // samples on each side of the smoothing mean
const float MIN_SMOOTHING_WEIGHT = 0.0001f;
const float WOOD_SCALE = 6;          // world units per profile unit
const int EXPLOSION_PARTICLES = 15;  // of each kind
const float EXPLOSION_SPEED = 3;     // world units per second, each axis

// old_profile of cut: the smoothing blade reads the wood as it was before this frame
float old_profile[PROFILE_LENGTH];

bool on_wood(int j)
{
    return j >= 0 && j < PROFILE_LENGTH;
}

struct SmoothingWeights {
    float w[2 * SMOOTHING_REACH + 1];
    SmoothingWeights()
    {
        for (int k = -SMOOTHING_REACH; k <= SMOOTHING_REACH; k++)
            w[k + SMOOTHING_REACH] = float(1 - (0.1 * k) * (0.1 * k));
    }
};

const SmoothingWeights smoothing_weights;

// The weighted mean of old_profile around sample j: 1 at j, 0.19 nine samples
// away. Summed in double: in float the rounding of the sums puts the mean of an
// even slope a step below its middle sample, and the blade would cut it.
float local_mean(int j)
{
    double sum = 0, weights = 0;
    for (int k = -SMOOTHING_REACH; k <= SMOOTHING_REACH; k++) {
        if (!on_wood(j + k))
            continue;
        double w = smoothing_weights.w[k + SMOOTHING_REACH];
        sum += old_profile[j + k] * w;
        weights += w;
    }
    return weights < MIN_SMOOTHING_WEIGHT ? 0 : float(sum / weights);
}

Particle particle(bool is_smoke, const color& col, const vec3& pos, const vec3& vel)
{
    Particle p;
    p.is_smoke = is_smoke;
    p.col = col;
    p.pos = pos;
    p.vel = vel;
    return p;
}

// chips, and smoke from a hot chisel, off sample j just cut down to a
void throw_chips(int j, float a, float dt, const Chisel* chisel)
{
    float y = WOOD_SCALE * a;
    vec3 pos(float(j * 0.1 - 25.6), -0.7f * y, 0.7f * y);
    if (randf(0, 1 / dt) < CHIPS_PER_SECOND) {
        vec3 vel = rand() % 2 ? vec3(0, -20, 0) : vec3(0, -10, 10);
        add_particle(particle(false, CHIP_COLOR, pos, vel));
    }
    float heat = stress[blade_num];
    if (heat > chisel->max_stress - 1 || blade_num == LIGHTSABER_SLOT) {
        // the last unit of stress before overheating smokes more and more
        if (randf(0, 1 / dt) < heat - chisel->max_stress + 2) {
            add_particle(particle(true, SMOKE_COLOR, pos, vec3()));
            add_particle(particle(false, CHIP_COLOR, pos, vec3(0, -10, 0)));
        }
    }
}

void explode()
{
    static Sound bang;
    static bool loaded = false;
    if (!loaded) {
        load_mpeg(&bang, "explosion.mp3");
        loaded = true;
    }
    vec3 at(blade_x, 0, 0);
    for (int i = 0; i < EXPLOSION_PARTICLES; i++) {
        add_particle(particle(true, SMOKE_COLOR, at, vec3()));
        // three separate statements: the draws are made in the order x, y, z
        vec3 vel;
        vel.x = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        vel.y = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        vel.z = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        add_particle(particle(false, CHIP_COLOR, at, vel));
    }
    shape_score[shape_num] = 0;
    end_cutting();
    explosion = true;
    play_sound(&bang, 0);
}

}  // namespace

int blade_start()
{
    int w = blades[blade_num].width;
    // the product in single precision, the sum in double: where a blade
    // edge falls between two samples depends on it
    float offset = (blade_x + 25.6f) * 10.0f;
    return int(0.5 - 0.5 * w + offset);
}

float get_depth(const float* profile, int index)
{
    int w = blades[blade_num].width;
    float h = -100;
    for (int i = 0; i < w; i++) {
        int j = index + i;
        if (on_wood(j) && profile[j] > h + current_blade[i])
            h = profile[j] - current_blade[i];
    }
    return h;
}

void score_shape()
{
    const Shape* shape = &level->shapes[shape_num];
    float radius = shape->radius;
    float total = 0, good = 0;
    for (int k = 0; k < PROFILE_LENGTH; k++) {
        float t = current_shape[k], p = cut_profile[k];
        total += radius - t;
        // a cut below the target loses twice its depth; both are worked out so
        // that the choice is a select, not a branch the jagged wood mispredicts
        float removed = radius - p, overcut = radius - t - 2 * (t - p);
        good += p >= t ? removed : overcut;
    }
    int excess = std::max(count_slope_changes(cut_profile, KINK) - shape_corners, 0);
    int penalty = shape->max_score * excess / 10;
    // the quotient in double: in float an exact cut could come out a point short
    int s = int(double(good) * shape->max_score / total - penalty);
    shape_score[shape_num] = std::max(s, 0);
}

void cut(float dt)
{
    std::copy(cut_profile, cut_profile + PROFILE_LENGTH, old_profile);
    const Blade* blade = &blades[blade_num];
    const Chisel* chisel = inventory[blade_num];
    int c = blade_start();
    float d = get_depth(cut_profile, c);

    // heat comes from turning speed alone, whether or not wood comes off
    stress[blade_num] += dt * speed.value * level->shapes[shape_num].stress_rate;

    float r = dt * speed.value * chisel->cut_rate;
    for (int i = 0; i < blade->width; i++) {
        int j = c + i;
        if (!on_wood(j))
            continue;
        float p = cut_profile[j];
        float a = blade->smoothing ? std::max(local_mean(j), p - r) : (d - r) + current_blade[i];
        if (a >= p)
            continue;
        cut_profile[j] = a;
        if (a < BREAK_RADIUS) {
            explode();
            return;
        }
        throw_chips(j, a, dt, chisel);
    }
    score_shape();
}

void switch_motor()
{
    motor_on = !motor_on;
    if (motor_on) {
        play_sound(&motor_sound, -1);
        speed.target = MOTOR_SPEED;
    } else {
        stop_sound(&motor_sound);
        speed.target = 0;
        motor_been_on = true;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] turned-wood mesh
// ---------------------------------------------------------------------------

namespace {

const int SEGMENTS = 32;  // around the axis

struct Segment {
    float c, s;  // cosine and sine of the segment's angle
};

// Segment l lies at l * pi / 16, rounded to float before its cosine and sine
// are taken in single precision; computed once, not per vertex.
struct SegmentTable {
    Segment at[SEGMENTS + 1];
    SegmentTable()
    {
        for (int l = 0; l <= SEGMENTS; l++) {
            float theta = float((2 * l) * 0.09817477042468103);
            at[l].c = std::cos(theta);
            at[l].s = std::sin(theta);
        }
    }
};

const SegmentTable segments;

Vertex wood_vertex(const float* profile, int length, int x, int l)
{
    assert(x >= 0 && x < length);
    int hi = std::min(x + 1, length - 1);
    int lo = std::max(x - 1, 0);
    float c = segments.at[l].c, s = segments.at[l].s;
    float radius = profile[x] * WOOD_SCALE;
    Vertex v;
    v.pos = vec3(float(x * 0.1), c * radius, s * radius);
    v.normal = vec3((profile[lo] - profile[hi]) * WOOD_SCALE, (hi - lo) * c, (hi - lo) * s);
    // projected along the axis: every slice shows the same ring of the picture
    v.texcoord = vec2(float(v.pos.y * 0.1), float(v.pos.z * 0.1));
    return v;
}

Vertex cap_centre(float x, float normal_x)
{
    Vertex v;
    v.pos = vec3(x, 0, 0);
    v.normal = vec3(normal_x, 0, 0);
    return v;
}

// the 192 indices of the band between the rings starting at vertices va and vb
void write_band(GLushort va, GLushort vb, GLushort* out)
{
    for (int l = 0; l < SEGMENTS; l++) {
        const GLushort t[6] = {GLushort(va + l),     GLushort(va + l + 1), GLushort(vb + l),
                               GLushort(va + l + 1), GLushort(vb + l + 1), GLushort(vb + l)};
        out = std::copy(t, t + 6, out);
    }
}

// the caps, drawn first: per segment a triangle of the left cap around the
// vertex left, then one of the right around right
void write_caps(GLushort first, GLushort last, GLushort left, GLushort right, GLushort* out)
{
    for (int l = 0; l < SEGMENTS; l++) {
        const GLushort t[6] = {GLushort(first + l + 1), GLushort(first + l), left,
                               GLushort(last + l),      GLushort(last + l + 1), right};
        out = std::copy(t, t + 6, out);
    }
}

// Builds a mesh in which each sample's ring of vertices is stored once and
// every band and cap refers to it by index.
class MeshBuilder {
public:
    MeshBuilder(const float* profile, int length, WoodMesh* mesh)
        : m_profile(profile), m_length(length), m_mesh(mesh)
    {
        std::fill(m_ring, m_ring + PROFILE_LENGTH, NO_RING);
        mesh->vertices.clear();
        mesh->indices.clear();
    }

    GLushort vertex(const Vertex& v)
    {
        m_mesh->vertices.push_back(v);
        return GLushort(m_mesh->vertices.size() - 1);
    }

    // the first of the 33 vertices of sample x, segments 0 to 32
    GLushort ring(int x)
    {
        if (m_ring[x] == NO_RING) {
            m_ring[x] = GLushort(m_mesh->vertices.size());
            for (int l = 0; l <= SEGMENTS; l++)
                m_mesh->vertices.push_back(wood_vertex(m_profile, m_length, x, l));
        }
        return m_ring[x];
    }

    void band(int a, int b)
    {
        GLushort va = ring(a), vb = ring(b);
        size_t at = m_mesh->indices.size();
        m_mesh->indices.resize(at + WOOD_BAND_INDICES);
        write_band(va, vb, &m_mesh->indices[at]);
    }

private:
    static constexpr GLushort NO_RING = 0xffff;
    const float* m_profile;
    int m_length;
    WoodMesh* m_mesh;
    GLushort m_ring[PROFILE_LENGTH];
};

const double BAND_SLOPE_CHANGE = 0.001;  // slope drift that starts a new band

// Hands the side's bands, in drawing order, to out.band(a, b): from sample a
// to sample b, each starting where the one before it ended.
template <typename Out>
void build_side(Out& out, const float* profile, int length)
{
    float prev = wood_derivate(profile, length, 0);
    int f = 0;
    for (int k = 1; k < length; k++) {
        float g = wood_derivate(profile, length, k);
        // compared with the slope where the run began, so a slow curve
        // still starts a new band once it has drifted far enough
        if (std::fabs(prev - g) <= BAND_SLOPE_CHANGE)
            continue;
        if (f < k - 1)
            out.band(f, k - 1);
        out.band(k - 1, k);
        prev = g;
        f = k;
    }
    if (f < length - 1)
        out.band(f, length - 1);
}

// collects the samples where the bands end
struct JointList {
    std::vector<GLushort>* joints;
    void band(int, int b) { joints->push_back(GLushort(b)); }
};

GLushort ring_start(int x)
{
    return GLushort(x * WOOD_RING_VERTICES);
}

bool same_sample(float a, float b)
{
    return memcmp(&a, &b, sizeof(float)) == 0;
}

// One pair of GL buffers holding a mirror's mesh, and what of the mirror
// they still lack: the rings, cap centres and indices its updates rewrote
// since this pair was last brought up to date.
struct WoodCopy {
    GLuint vertices = 0;
    GLuint indices = 0;
    size_t vertex_bytes = 0;  // storage the buffers hold
    size_t index_bytes = 0;
    bool ring_missing[PROFILE_LENGTH] = {};
    int first_missing_ring = PROFILE_LENGTH, end_missing_ring = 0;
    bool centres_missing = false;
    size_t first_missing_index = 0, end_missing_index = 0;

    WoodCopy() = default;
    WoodCopy(const WoodCopy&) = delete;
    WoodCopy& operator=(const WoodCopy&) = delete;
    ~WoodCopy()
    {
        if (vertices != 0) {
            glDeleteBuffers(1, &vertices);
            glDeleteBuffers(1, &indices);
        }
    }

    // the mirror's last update is missing here too
    void note(const WoodMirror& m)
    {
        if (m.rewrote_centres) {
            // a new length rewrote everything: what was missing before is gone
            std::fill(ring_missing, ring_missing + PROFILE_LENGTH, false);
            first_missing_ring = PROFILE_LENGTH;
            end_missing_ring = 0;
            first_missing_index = end_missing_index = 0;
        }
        for (GLushort x : m.rewritten_rings)
            ring_missing[x] = true;
        if (!m.rewritten_rings.empty()) {
            first_missing_ring = std::min(first_missing_ring, int(m.rewritten_rings.front()));
            end_missing_ring = std::max(end_missing_ring, m.rewritten_rings.back() + 1);
        }
        centres_missing |= m.rewrote_centres;
        if (m.first_index < m.end_index) {
            if (first_missing_index >= end_missing_index)
                first_missing_index = m.first_index;
            first_missing_index = std::min(first_missing_index, m.first_index);
            end_missing_index = std::max(end_missing_index, m.end_index);
        }
    }

    // Hands GL what it lacks of m, in runs of neighbouring rings. Storage is
    // made anew only when a piece of another length needs more: the rings
    // then all come again, as a length change rewrites every one.
    void upload(const WoodMirror& m)
    {
        if (vertices == 0) {
            glGenBuffers(1, &vertices);
            glGenBuffers(1, &indices);
        }
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        size_t need = m.mesh.vertices.size() * sizeof(Vertex);
        if (need > vertex_bytes) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(need), nullptr, GL_DYNAMIC_DRAW);
            vertex_bytes = need;
        }
        const size_t ring_bytes = WOOD_RING_VERTICES * sizeof(Vertex);
        for (int x = first_missing_ring; x < end_missing_ring;) {
            if (!ring_missing[x]) {
                x++;
                continue;
            }
            int run = x;
            while (run < end_missing_ring && ring_missing[run])
                ring_missing[run++] = false;
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(x * ring_bytes), GLsizeiptr((run - x) * ring_bytes),
                            &m.mesh.vertices[ring_start(x)]);
            x = run;
        }
        first_missing_ring = PROFILE_LENGTH;
        end_missing_ring = 0;
        if (centres_missing) {
            size_t at = size_t(m.length) * WOOD_RING_VERTICES;
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at * sizeof(Vertex)), GLsizeiptr(2 * sizeof(Vertex)),
                            &m.mesh.vertices[at]);
            centres_missing = false;
        }

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        size_t count = m.mesh.indices.size();
        if (count * sizeof(GLushort) > index_bytes) {
            // room for the most bands a piece of this length can have
            size_t most = WOOD_CAP_INDICES + size_t(std::max(m.length - 1, 0)) * WOOD_BAND_INDICES;
            index_bytes = std::max(count, std::min(2 * index_bytes / sizeof(GLushort), most)) * sizeof(GLushort);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_bytes), nullptr, GL_DYNAMIC_DRAW);
            first_missing_index = 0;
            end_missing_index = count;
        }
        end_missing_index = std::min(end_missing_index, count);
        if (first_missing_index < end_missing_index)
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(first_missing_index * sizeof(GLushort)),
                            GLsizeiptr((end_missing_index - first_missing_index) * sizeof(GLushort)),
                            &m.mesh.indices[first_missing_index]);
        first_missing_index = end_missing_index = 0;
    }
};

// The meshes of the last few profiles drawn, each in two pairs of GL buffers:
// an update writes the pair the last draw did not use, so the GPU never has to
// finish with a buffer before it is written. The turning piece is updated only
// where it is being cut, and the two halves of a broken piece or the row of
// shapes on the mission screen each keep their own.
struct WoodBuffers {
    WoodMirror mirror;
    WoodCopy copies[2];
    int drawn = 0;      // the copy drawn last
    unsigned used = 0;  // the draw that last used it

    bool holds(const float* p, int n) const
    {
        return mirror.length == n && memcmp(mirror.profile, p, n * sizeof(float)) == 0;
    }

    // samples from the first to the last that differ from p; -1 for another length
    int changed_span(const float* p, int n) const
    {
        if (mirror.length != n)
            return -1;
        int first = 0, last = n - 1;
        while (first < n && same_sample(p[first], mirror.profile[first]))
            first++;
        while (last > first && same_sample(p[last], mirror.profile[last]))
            last--;
        return last - first + 1;
    }

    void update(const float* p, int n)
    {
        update_wood_mirror(p, n, &mirror);
        for (WoodCopy& copy : copies)
            copy.note(mirror);
        drawn = 1 - drawn;
        copies[drawn].upload(mirror);
    }
};

// more than the pieces any screen draws in one frame (five target shapes)
const int WOOD_MESHES = 8;
// a mesh changed in no more than this share of its samples is updated, not rebuilt
const int NEAR_SHARE = 4;

unsigned profile_hash(const float* p, int n)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < n; i++) {
        unsigned bits;
        memcpy(&bits, &p[i], sizeof bits);
        h = (h ^ bits) * 16777619u;
    }
    return h ^ unsigned(n);
}

// The buffers holding the mesh of profile. Failing that, the mesh nearest to
// it is updated, as the turning piece is from frame to frame while it is
// cut; but a profile drawn again since the last few misses (a row of shapes
// drawn each frame from one array) takes the least recently used slot, so
// that the shapes do not keep taking one another's.
const WoodBuffers& wood_buffers(const float* profile, int length)
{
    static WoodBuffers slots[WOOD_MESHES];
    static unsigned missed[WOOD_MESHES];
    static int next_miss = 0;
    static unsigned draws = 0;
    draws++;
    WoodBuffers* oldest = &slots[0];
    for (WoodBuffers& slot : slots) {
        if (slot.holds(profile, length)) {
            slot.used = draws;
            return slot;
        }
        if (slot.used < oldest->used)
            oldest = &slot;
    }
    unsigned hash = profile_hash(profile, length);
    bool again = std::find(missed, missed + WOOD_MESHES, hash) != missed + WOOD_MESHES;
    missed[next_miss] = hash;
    next_miss = (next_miss + 1) % WOOD_MESHES;

    WoodBuffers* chosen = oldest;
    int nearest = length / NEAR_SHARE + 1;
    for (WoodBuffers& slot : slots) {
        int span = again ? -1 : slot.changed_span(profile, length);
        if (span >= 0 && span < nearest) {
            nearest = span;
            chosen = &slot;
        }
    }
    chosen->update(profile, length);
    chosen->used = draws;
    return *chosen;
}

}  // namespace

void build_wood_mesh(const float* profile, int length, WoodMesh* mesh)
{
    // a ring per sample at most: more samples would not fit the index type
    assert(length > 0 && length <= PROFILE_LENGTH);
    MeshBuilder builder(profile, length, mesh);
    int n = length - 1;
    GLushort first = builder.ring(0), last = builder.ring(n);
    GLushort left = builder.vertex(cap_centre(0, -1));
    GLushort right = builder.vertex(cap_centre(float(n * 0.1), 1));
    mesh->indices.resize(WOOD_CAP_INDICES);
    write_caps(first, last, left, right, mesh->indices.data());
    build_side(builder, profile, length);
}

void update_wood_mirror(const float* profile, int length, WoodMirror* mirror)
{
    assert(length > 0 && length <= PROFILE_LENGTH);
    WoodMirror& m = *mirror;
    std::vector<GLushort>& indices = m.mesh.indices;
    m.rewritten_rings.clear();
    m.rewrote_centres = m.length != length;
    int first = 0, end = length;  // the samples that changed
    if (m.rewrote_centres) {
        m.length = length;
        m.joints.clear();
        std::fill(m.ring_built, m.ring_built + PROFILE_LENGTH, false);
        int n = length - 1;
        GLushort left = GLushort(length * WOOD_RING_VERTICES);
        m.mesh.vertices.resize(size_t(left) + 2);
        m.mesh.vertices[left] = cap_centre(0, -1);
        m.mesh.vertices[left + 1] = cap_centre(float(n * 0.1), 1);
        indices.resize(WOOD_CAP_INDICES);
        write_caps(ring_start(0), ring_start(n), left, GLushort(left + 1), indices.data());
    } else {
        while (first < length && same_sample(profile[first], m.profile[first]))
            first++;
        if (first == length) {
            m.first_index = m.end_index = 0;
            return;
        }
        while (same_sample(profile[end - 1], m.profile[end - 1]))
            end--;
        // a ring's normal reads the samples on either side of it
        std::fill(m.ring_built + std::max(first - 1, 0), m.ring_built + std::min(end + 1, length), false);
    }
    std::copy(profile + first, profile + end, m.profile + first);

    static std::vector<GLushort> joints;
    joints.assign(1, 0);
    JointList out{&joints};
    build_side(out, m.profile, length);

    // the bands at either end whose joints are as they were keep their indices
    const std::vector<GLushort>& was = m.joints;
    size_t limit = std::min(was.size(), joints.size());
    size_t same_start = 0, same_end = 0;
    while (same_start < limit && was[same_start] == joints[same_start])
        same_start++;
    while (same_end < limit - same_start && was[was.size() - 1 - same_end] == joints[joints.size() - 1 - same_end])
        same_end++;
    size_t bands = joints.size() - 1;
    size_t kept_end = same_end > 0 ? same_end - 1 : 0;
    size_t first_band = same_start > 0 ? same_start - 1 : 0;
    size_t end_band = bands - kept_end;
    size_t old_size = indices.size();
    size_t size = WOOD_CAP_INDICES + bands * WOOD_BAND_INDICES;
    if (size != old_size) {
        // the bands after the change move to their new place, as they are
        size_t moved = kept_end * WOOD_BAND_INDICES;
        if (size > old_size)
            indices.resize(size);
        memmove(indices.data() + size - moved, indices.data() + old_size - moved, moved * sizeof(GLushort));
        indices.resize(size);
    }
    for (size_t b = first_band; b < end_band; b++)
        write_band(ring_start(joints[b]), ring_start(joints[b + 1]),
                   &indices[WOOD_CAP_INDICES + b * WOOD_BAND_INDICES]);
    m.first_index = m.rewrote_centres ? 0 : WOOD_CAP_INDICES + first_band * WOOD_BAND_INDICES;
    m.end_index = size != old_size ? size : WOOD_CAP_INDICES + end_band * WOOD_BAND_INDICES;

    for (GLushort x : joints) {
        if (m.ring_built[x])
            continue;
        for (int l = 0; l <= SEGMENTS; l++)
            m.mesh.vertices[ring_start(x) + l] = wood_vertex(m.profile, length, x, l);
        m.ring_built[x] = true;
        m.rewritten_rings.push_back(x);
    }
    m.joints.swap(joints);
}

void draw_wood(const float* profile, int length)
{
    static GLuint texture = INVALID_TEXTURE;
    // nothing to draw touches no GL state, not even on the first call
    if (length == 0)
        return;
    assert(length > 0);
    if (texture == INVALID_TEXTURE)
        texture = load_texture("wood.jpg");
    const WoodBuffers& slot = wood_buffers(profile, length);
    const WoodCopy& copy = slot.copies[slot.drawn];

    GLState state;
    state.enable(GL_TEXTURE_2D);
    state.enable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(float(-length * 0.05), 0, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, copy.vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.indices);
    draw_indexed_triangles(nullptr, nullptr, int(slot.mirror.mesh.indices.size()));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPopMatrix();
}
