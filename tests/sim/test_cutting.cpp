// test_cutting.cpp: the chisel against the spinning wood: placement, contact
// depth, removal, smoothing, breaking, chips and smoke, and scoring
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"

namespace {

const Hole END = {-1, 0, 0, 0, 0};

std::vector<float> wood()
{
    return std::vector<float>(cut_profile, cut_profile + PROFILE_LENGTH);
}

// The play state of a level in progress.
class CutTest : public testing::Test {
protected:
    void SetUp() override
    {
        srand(1);
        kill_particles();
        start_shape(&levels[0], 0);
        use_chisel(0);
        blade_x = 0;
        cutting = true;
    }
    void TearDown() override
    {
        kill_particles();
        level = levels;
        shape_num = 0;
        blade_num = 0;
        cutting = false;
    }

    // a new piece on a lathe already running at full speed
    void start_shape(const Level* l, int index)
    {
        level = l;
        shape_num = index;
        new_shape();
        speed.value = 1000;
    }
    // a test level of one shape
    void start_shape(const Shape* shapes)
    {
        m_level = {shapes, "test", "none.mp3", 60, 0};
        start_shape(&m_level, 0);
    }
    // the chisel of the catalogue in its slot, made current as switch_blade does
    void use_chisel(int index)
    {
        const Chisel* c = &chisels[index];
        inventory[c->blade] = c;
        blade_num = c->blade;
        create_blade(&blades[blade_num], current_blade);
        stress[blade_num] = 0;
    }
    float depth_per_frame(float dt) const { return dt * speed.value * inventory[blade_num]->cut_rate; }

private:
    Level m_level;
};

}  // namespace

TEST_F(CutTest, BladePlacementTruncatesTowardZero)
{
    struct Case {
        int chisel;  // catalogue entry: its blade's width matters
        float x;
        int want;
    } cases[] = {
        {0, 0, 249},                        // 0.5 - 7.5 + 256
        {2, 0, 241},                        // 0.5 - 15 + 256 = 241.5
        {0, -25.6f, -7}, {0, -25.55f, -6},  // -6.5 truncates to -6, where rounding down would give -7
        {2, 25.6f, 497}, {0, 1.04f, 259},   // 0.5 - 7.5 + 266.4
    };
    for (const Case& c : cases) {
        use_chisel(c.chisel);
        blade_x = c.x;
        EXPECT_EQ(blade_start(), c.want) << "blade_x " << c.x;
    }
}

TEST_F(CutTest, DepthIsWhereTheEdgeJustTouches)
{
    use_chisel(1);  // curved: deepest in the middle
    float deepest = current_blade[7];
    EXPECT_FLOAT_EQ(get_depth(cut_profile, 100), 0.5f - deepest);
    cut_profile[100] = 0.9f;  // a high spot under the first cell, where the edge is straight
    EXPECT_FLOAT_EQ(get_depth(cut_profile, 100), 0.9f);
    EXPECT_EQ(get_depth(cut_profile, -15), -100);  // entirely off the wood
    EXPECT_EQ(get_depth(cut_profile, PROFILE_LENGTH), -100);
    EXPECT_FLOAT_EQ(get_depth(cut_profile, -14), 0.5f - current_blade[14]);  // only the last cell on
}

TEST_F(CutTest, MotorOffRemovesNothingAndHeatsNothingButRescores)
{
    speed.value = 0;
    shape_score[shape_num] = 55;
    cut(0.02f);
    EXPECT_EQ(wood(), std::vector<float>(PROFILE_LENGTH, 0.5f));
    EXPECT_EQ(stress[blade_num], 0);
    EXPECT_EQ(shape_score[shape_num], 0);
    EXPECT_TRUE(live_chips().empty());
}

TEST_F(CutTest, FlatBladeOnFlatBlankLowersEachCellByTheFrameDepth)
{
    float r = depth_per_frame(0.02f);
    EXPECT_FLOAT_EQ(r, 0.002f);
    cut(0.02f);
    std::vector<float> p = wood();
    for (int j = 0; j < PROFILE_LENGTH; j++) {
        bool under = j >= 249 && j < 249 + 15;
        EXPECT_EQ(p[j], under ? 0.5f - r : 0.5f) << "sample " << j;
    }
    // the heat comes from the lathe's speed and the shape's rate
    EXPECT_FLOAT_EQ(stress[blade_num], 0.02f * 1000 * 0.003f);
}

TEST_F(CutTest, CurvedBladeTouchesWithItsMiddleAndCutsARoundedGroove)
{
    use_chisel(1);
    const int c = blade_start();
    const float reach = -current_blade[7];  // how far the middle reaches below the end cells
    cut(0.02f);
    EXPECT_LT(cut_profile[c + 7], 0.5f);
    EXPECT_EQ(cut_profile[c], 0.5f);
    EXPECT_EQ(cut_profile[c + 14], 0.5f);

    bool ends_cut = false;
    for (int frame = 0; frame < 100 && !ends_cut; frame++) {
        float middle_depth = 0.5f - cut_profile[c + 7];
        cut(0.02f);
        ends_cut = cut_profile[c] < 0.5f;
        if (ends_cut) {
            // the end cells only reach the wood once the groove is as deep as the curve
            EXPECT_GT(middle_depth + depth_per_frame(0.02f), reach - 1e-5f);
        }
    }
    ASSERT_TRUE(ends_cut);
    for (int i = 0; i < 15; i++)
        EXPECT_NEAR(cut_profile[c + i] - cut_profile[c + 7], current_blade[i] - current_blade[7], 1e-5)
            << "cell " << i;
}

TEST_F(CutTest, BladeHalfOffTheWoodCutsOnlyTheSamplesItCovers)
{
    float r = depth_per_frame(0.02f);
    blade_x = -25.6f;  // first cell over sample -7
    cut(0.02f);
    std::vector<float> p = wood();
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(p[j], j < 8 ? 0.5f - r : 0.5f) << "sample " << j;

    use_chisel(2);  // 30 cells, from sample 497 to 526
    blade_x = 25.6f;
    cut(0.02f);
    p = wood();
    for (int j = 480; j < PROFILE_LENGTH; j++)
        EXPECT_EQ(p[j], j >= 497 ? 0.5f - r : 0.5f) << "sample " << j;
}

TEST_F(CutTest, CellsAlreadyBelowTheSunkEdgeAreLeftAlone)
{
    float r = depth_per_frame(0.02f);
    cut_profile[255] = 0.3f;
    cut(0.02f);
    EXPECT_EQ(cut_profile[255], 0.3f);
    EXPECT_EQ(cut_profile[254], 0.5f - r);
    std::vector<float> before = wood();
    for (int frame = 0; frame < 20; frame++) {
        cut(0.02f);
        std::vector<float> after = wood();
        for (int j = 0; j < PROFILE_LENGTH; j++)
            ASSERT_LE(after[j], before[j]) << "frame " << frame << " raised sample " << j;
        before = after;
    }
}

TEST_F(CutTest, CuttingBelowBreakRadiusBreaksTheWoodInTheSameFrame)
{
    float r = depth_per_frame(0.02f);
    for (int j = 249; j < 249 + 15; j++)
        cut_profile[j] = 0.05f + r / 2;
    shape_score[shape_num] = 300;
    cut(0.02f);
    EXPECT_TRUE(explosion);
    EXPECT_FALSE(cutting);
    EXPECT_EQ(shape_score[shape_num], 0);
    EXPECT_LT(cut_profile[249], 0.05f);          // the breaking cut is stored
    EXPECT_EQ(cut_profile[250], 0.05f + r / 2);  // and nothing after it in that frame
    // fifteen puffs and fifteen chips where the chisel is, and no chips of the cut
    ASSERT_EQ(live_smoke().size(), 15u);
    ASSERT_EQ(live_chips().size(), 15u);
    for (const Particle& p : live_chips()) {
        EXPECT_EQ(p.pos.x, blade_x);
        EXPECT_LE(std::fabs(p.vel.x), 5.0f);
    }
    for (const Particle& p : live_smoke())
        EXPECT_LE(std::fabs(p.vel.z), 2.0f);
}

TEST_F(CutTest, EveryCutSampleThrowsChipsFromItsNewSurface)
{
    // a frame of 0.2 s: a draw from 0 to 1/dt = 5 is always below ten chips a second
    float dt = 0.2f;
    float a = 0.5f - depth_per_frame(dt);
    cut(dt);
    ASSERT_EQ(live_chips().size(), 15u);
    EXPECT_TRUE(live_smoke().empty());
    int sideways = 0, upwards = 0, j = 249;
    for (const Particle& p : live_chips()) {
        EXPECT_NEAR(p.pos.x, j++ * 0.1 - 25.6, 1e-6);
        EXPECT_NEAR(p.pos.y, -0.7 * 6 * a, 1e-6);
        EXPECT_NEAR(p.pos.z, 0.7 * 6 * a, 1e-6);
        EXPECT_EQ(p.col.r, CHIP_COLOR.r);
        EXPECT_EQ(p.col.b, CHIP_COLOR.b);
        if (std::fabs(p.vel.y + 20) <= 2 && std::fabs(p.vel.z) <= 2)
            sideways++;
        else if (std::fabs(p.vel.y + 10) <= 2 && std::fabs(p.vel.z - 10) <= 2)
            upwards++;
    }
    EXPECT_EQ(sideways + upwards, 15);
    EXPECT_GT(sideways, 0);
    EXPECT_GT(upwards, 0);
}

TEST_F(CutTest, AChiselNearItsLimitSmokesAndTheLightsaberAlways)
{
    float dt = 0.2f;
    // far past the limit every draw from 0 to 5 lies below stress - max_stress + 2
    stress[blade_num] = chisels[0].max_stress + 4;
    cut(dt);
    EXPECT_EQ(live_smoke().size(), 15u);
    EXPECT_EQ(live_chips().size(), 30u);  // a cut chip and a smoke chip per sample
    for (const Particle& p : live_smoke())
        EXPECT_EQ(p.col.r, SMOKE_COLOR.r);

    kill_particles();
    use_chisel(10);  // the lightsaber, cool, smokes only with its draws
    cut(0.02f);
    EXPECT_TRUE(live_smoke().empty());  // q < stress - 30 + 2 is never true at stress 0.06

    kill_particles();
    use_chisel(0);  // cool: no smoke at all
    start_shape(&levels[0], 0);
    cut(dt);
    EXPECT_EQ(live_chips().size(), 15u);
    EXPECT_TRUE(live_smoke().empty());
}

TEST_F(CutTest, SmoothingChangesNothingOnFlatOrEvenlySlopedWood)
{
    use_chisel(4);  // the sanding hand
    speed.value = 100000;
    cut(0.02f);
    EXPECT_EQ(wood(), std::vector<float>(PROFILE_LENGTH, 0.5f));

    // slopes whose samples lie exactly on their line, rising and falling
    const struct {
        float start, step;
    } slopes[] = {{0.25f, 1 / 2048.0f}, {0.75f, -1 / 2048.0f}, {0.125f, 1 / 1024.0f}, {1.5f, -1 / 512.0f}};
    for (auto slope : slopes) {
        for (int j = 0; j < PROFILE_LENGTH; j++)
            cut_profile[j] = slope.start + slope.step * float(j);
        std::vector<float> before = wood();
        for (float x : {-10.0f, 0.0f, 3.3f, 17.0f}) {
            blade_x = x;
            kill_particles();
            cut(0.02f);
            EXPECT_EQ(wood(), before) << "slope " << slope.step << " at " << x;
            EXPECT_TRUE(live_chips().empty()) << "slope " << slope.step << " at " << x;
        }
    }
}

TEST_F(CutTest, SmoothingPullsAStepTowardsTheMeanOfTheWoodBeforeTheFrame)
{
    use_chisel(4);
    const int step = 256;  // the blade covers samples 241 to 270
    for (int j = 0; j < PROFILE_LENGTH; j++)
        cut_profile[j] = j < step ? 0.5f : 0.3f;
    // means from the wood as it was, in double: independent of the order of the cells
    std::vector<float> before = wood();
    auto mean = [&](int j) {
        double sum = 0, weights = 0;
        for (int k = -9; k <= 9; k++) {
            double w = 1 - (0.1 * k) * (0.1 * k);
            sum += w * before[j + k];
            weights += w;
        }
        return sum / weights;
    };
    speed.value = 20000;  // r = 0.012: some samples reach their mean, others only move by r
    float r = depth_per_frame(0.02f);
    cut(0.02f);
    int reached = 0, limited = 0;
    for (int j = 241; j < 271; j++) {
        float p = before[j], now = cut_profile[j];
        if (mean(j) >= p) {
            EXPECT_EQ(now, p) << "low side, sample " << j;
        } else if (mean(j) > p - r) {
            EXPECT_NEAR(now, mean(j), 1e-6) << "sample " << j;
            reached++;
        } else {
            EXPECT_FLOAT_EQ(now, p - r) << "sample " << j;
            limited++;
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(limited, 0);
    EXPECT_EQ(cut_profile[240], 0.5f);
    EXPECT_EQ(cut_profile[271], 0.3f);
}

TEST_F(CutTest, ExactCutScoresEveryShapeItsFullWorth)
{
    for (const Level* l = levels; l->description; l++) {
        for (int s = 0; l->shapes[s].holes; s++) {
            start_shape(l, s);
            std::copy(current_shape, current_shape + PROFILE_LENGTH, cut_profile);
            score_shape();
            EXPECT_EQ(shape_score[s], l->shapes[s].max_score) << "level " << (l - levels) << " shape " << s;
            new_shape();
            score_shape();
            EXPECT_EQ(shape_score[s], 0) << "untouched, level " << (l - levels) << " shape " << s;
        }
    }
}

namespace {

// Two flat grooves of 0.2 below a 0.5 blank, 100 samples each: total 40. The
// first runs from the left end, so the target has 6 corners and 9 are allowed.
const Hole two_grooves[] = {
    {HOLE_LINE, -5, 100, 0.3f, 0.3f},
    {HOLE_LINE, 300, 400, 0.3f, 0.3f},
    END,
};
const Shape grooved[] = {
    {two_grooves, 40000, 0.5f, 0.003f},
    {nullptr, 0, 0, 0},
};

// One flat groove from the left end: 2 corners, 3 allowed; total 20.
const Hole one_groove[] = {
    {HOLE_LINE, -5, 100, 0.3f, 0.3f},
    END,
};
const Shape single[] = {
    {one_groove, 1000, 0.5f, 0.003f},
    {nullptr, 0, 0, 0},
};

}  // namespace

TEST_F(CutTest, CuttingBelowTheTargetCostsTwiceWhatLeavingWoodDoes)
{
    start_shape(grooved);
    EXPECT_EQ(shape_corners, 9);
    struct Case {
        float sample0;  // the target is 0.3 there
        int want;
    } cases[] = {
        {0.3f, 40000},
        {0.4f, 39900},  // good 39.9 of 40
        {0.2f, 39800},  // good 39.8 of 40
    };
    for (const Case& c : cases) {
        std::copy(current_shape, current_shape + PROFILE_LENGTH, cut_profile);
        cut_profile[0] = c.sample0;  // two kinks, within the allowance
        score_shape();
        EXPECT_NEAR(shape_score[0], c.want, 1) << "sample 0 at " << c.sample0;
    }
}

TEST_F(CutTest, EachKinkBeyondTheAllowanceCostsATenthAndTheScoreStopsAtZero)
{
    start_shape(single);
    ASSERT_EQ(shape_corners, 3);
    // a notch 0.05 deep in the untouched wood: 4 kinks, and 0.1 of good lost
    struct Case {
        int notches;
        int want;
        int slack;  // the notched profile's float sums may cost a point
    } cases[] = {
        {0, 1000, 0},
        {1, 995 - 300, 1},  // 6 kinks, 3 over
        {2, 990 - 700, 1},  // 10 kinks, 7 over
        {3, 0, 0},          // 985 - 1100 is below zero
    };
    for (const Case& c : cases) {
        std::copy(current_shape, current_shape + PROFILE_LENGTH, cut_profile);
        for (int n = 0; n < c.notches; n++)
            cut_profile[200 + 50 * n] = 0.45f;
        score_shape();
        EXPECT_NEAR(shape_score[0], c.want, c.slack) << c.notches << " notches";
    }
}

TEST_F(CutTest, CutRescoresTheShapeAsItGoes)
{
    start_shape(single);
    blade_x = -25.6f + 0.05f;  // over samples 0 to 8, inside the groove's target
    cut(0.02f);
    EXPECT_EQ(shape_score[0], 0);  // 9 x 0.002 of the 20 to come off: under one point
    for (int frame = 0; frame < 200 && cut_profile[0] > 0.3f + 0.002f; frame++)
        cut(0.02f);
    EXPECT_GT(shape_score[0], 0);
}
