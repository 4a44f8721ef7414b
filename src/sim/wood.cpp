// wood.cpp: the wood as a radius profile, the target shapes and levels,
// cutting with motor, stress and breaking
//
// [SECTION] shapes and levels
// [SECTION] profiles
// [SECTION] cutting, motor and stress
#include "sim/wood.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sim/chisel.h"
#include "sim/particles.h"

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

// chips, and smoke from a hot chisel, off sample j just cut down to a
void throw_chips(int j, float a, float dt, const Chisel* chisel)
{
    float y = WOOD_SCALE * a;
    vec3 pos(float(j * 0.1 - 25.6), -0.7f * y, 0.7f * y);
    if (randf(0, 1 / dt) < CHIPS_PER_SECOND) {
        vec3 vel = rand() % 2 ? vec3(0, -20, 0) : vec3(0, -10, 10);
        add_particle(wood_chip(pos, vel));
    }
    float heat = stress[blade_num];
    if (heat > chisel->max_stress - 1 || blade_num == LIGHTSABER_SLOT) {
        // the last unit of stress before overheating smokes more and more
        if (randf(0, 1 / dt) < heat - chisel->max_stress + 2) {
            add_particle(smoke_puff(pos));
            add_particle(wood_chip(pos, vec3(0, -10, 0)));
        }
    }
}

// the piece flies apart in smoke and chips, worth nothing, and the chisel is off the wood
void explode()
{
    vec3 at(blade_x, 0, 0);
    for (int i = 0; i < EXPLOSION_PARTICLES; i++) {
        add_particle(smoke_puff(at));
        // three separate statements: the draws are made in the order x, y, z
        vec3 vel;
        vel.x = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        vel.y = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        vel.z = randf(-EXPLOSION_SPEED, EXPLOSION_SPEED);
        add_particle(wood_chip(at, vel));
    }
    shape_score[shape_num] = 0;
    cutting = false;
    explosion = true;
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

bool cut(float dt)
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
            return true;
        }
        throw_chips(j, a, dt, chisel);
    }
    score_shape();
    return false;
}

void toggle_motor()
{
    motor_on = !motor_on;
    if (motor_on) {
        speed.target = MOTOR_SPEED;
    } else {
        speed.target = 0;
        motor_been_on = true;
    }
}
