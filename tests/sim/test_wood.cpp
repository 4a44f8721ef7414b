// test_wood.cpp: holes, target profiles, slopes, the shape and level tables and
// putting a new piece on the lathe
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/wood.h"

namespace {

// Checks the wood from the bottom up: single holes cut into a plain buffer, then whole target
// profiles built from the level table, then the table itself, and last new_shape, which turns the
// current level and shape number into a blank, a target and a corner allowance. The early tests
// work on local vectors and leave the game state alone. The new_shape tests write the global
// state, so they dirty it first to make the reset visible, and their fixture points level back at
// the table afterwards. END closes hand-made hole lists.
const Hole END = {-1, 0, 0, 0, 0};

std::vector<float> flat(int length, float radius)
{
    return std::vector<float>(length, radius);
}

// Builds the target in a buffer of its own, so the result can be compared with the current_shape
// that new_shape fills.
std::vector<float> target_of(int level_index, int shape_index)
{
    std::vector<float> profile(PROFILE_LENGTH);
    create_wood_profile(&levels[level_index].shapes[shape_index], profile.data());
    return profile;
}

// the game state new_shape resets, left dirty so that the reset shows
void dirty_piece_state()
{
    // Every value here differs from the one expected after new_shape, so a field it forgot to
    // reset would fail a check.
    explosion = motor_on = motor_been_on = true;
    speed.value = speed.velocity = speed.target = 5;
    rotation = wood_fly = 7;
    wood_raise.value = wood_raise.velocity = wood_raise.target = 3;
    shape_corners = 99;
}

}  // namespace

TEST(HoleTest, LineWritesFromX1AndLeavesX2ToTheNextHole)
{
    std::vector<float> p = flat(PROFILE_LENGTH, 1.0f);
    Hole line = {HOLE_LINE, 34, 51, 0.5f, 0.3f};
    create_hole(p.data(), PROFILE_LENGTH, &line);
    EXPECT_EQ(p[33], 1.0f);
    EXPECT_EQ(p[34], 0.5f);
    // 16 steps of the 17 from 0.5 to 0.3: 0.5 - 0.2 * 16 / 17 = 0.3118. The line would reach y2
    // only at x2, which is not written.
    EXPECT_NEAR(p[50], 0.3118f, 1e-4);
    // single precision, in the order y1 + (1 / (x2 - x1)) * (y2 - y1) * k
    EXPECT_EQ(p[50], 0.5f + (1.0f / 17) * (0.3f - 0.5f) * 16);
    EXPECT_EQ(p[51], 1.0f);
}

TEST(HoleTest, CurveIsHalfASinePeriod)
{
    std::vector<float> p = flat(PROFILE_LENGTH, 1.0f);
    Hole curve = {HOLE_CURVE, 100, 200, 0.9f, 0.4f};
    create_hole(p.data(), PROFILE_LENGTH, &curve);
    // The depth follows y1 + (y2 - y1) * sin(pi * k / (x2 - x1)), so y2 is reached halfway, at k =
    // 50, and not at the end. A quarter of the way, sin(pi / 4) = 0.7071 gives 0.5464.
    EXPECT_EQ(p[100], 0.9f);
    EXPECT_FLOAT_EQ(p[150], 0.4f);
    EXPECT_NEAR(p[125], 0.9f - 0.5f * 0.70710678f, 1e-6);
    EXPECT_NEAR(p[199], 0.9f - 0.5f * 0.03141076f, 1e-6);  // back up towards y1
    EXPECT_EQ(p[200], 1.0f);
}

TEST(HoleTest, OnlyLowersTheProfile)
{
    std::vector<float> p = flat(PROFILE_LENGTH, 0.5f);
    Hole above = {HOLE_LINE, 10, 100, 0.7f, 0.9f};
    create_hole(p.data(), PROFILE_LENGTH, &above);
    EXPECT_EQ(p, flat(PROFILE_LENGTH, 0.5f));

    // The deeper hole goes first, so the shallow one laid over it must leave 0.1 at sample 15
    // while still lowering sample 25, which the deep one does not cover.
    Hole deep = {HOLE_LINE, 10, 20, 0.1f, 0.1f};
    Hole shallow = {HOLE_LINE, 0, 30, 0.3f, 0.3f};
    create_hole(p.data(), PROFILE_LENGTH, &deep);
    create_hole(p.data(), PROFILE_LENGTH, &shallow);
    EXPECT_EQ(p[15], 0.1f);
    EXPECT_EQ(p[25], 0.3f);
}

TEST(HoleTest, HolesRunningOffEitherEndStayInsideTheProfile)
{
    // Higher than any hole value in the cases, so a write just outside the profile would lower a
    // guard and show.
    const float GUARD = 7.0f;
    struct Case {
        Hole hole;
        int length;
        int first_written;
        int last_written;
    } cases[] = {
        {{HOLE_LINE, -5, 5, 0.1f, 0.2f}, PROFILE_LENGTH, 0, 4},
        {{HOLE_CURVE, 500, 520, 0.1f, 0.2f}, PROFILE_LENGTH, 500, 511},
        {{HOLE_CURVE, 0, 512, 0.1f, 1}, PROFILE_LENGTH, 0, 511},        // worm's long arc
        {{HOLE_LINE, 409, 512, 0.1f, 0.5f}, PROFILE_LENGTH, 409, 511},  // two_balls' last ramp
        {{HOLE_CURVE, 0, 30, 0, -0.2f}, 15, 0, 14},  // a blade hole longer than a narrow edge
    };
    for (const Case& c : cases) {
        // One guard cell on each side of the profile; p points past the first, so p[-1] and
        // p[length] are the guards.
        std::vector<float> buffer(c.length + 2, GUARD);
        float* p = buffer.data() + 1;
        // 2.0 also lies above all the hole values, the highest being 1, so below 2.0 means that
        // the sample was written.
        std::fill(p, p + c.length, 2.0f);
        create_hole(p, c.length, &c.hole);
        EXPECT_EQ(buffer.front(), GUARD) << c.hole.x1 << ".." << c.hole.x2;
        EXPECT_EQ(buffer.back(), GUARD) << c.hole.x1 << ".." << c.hole.x2;
        for (int i = 0; i < c.length; i++) {
            bool written = i >= c.first_written && i <= c.last_written;
            EXPECT_EQ(p[i] < 2.0f, written) << "sample " << i << " of " << c.hole.x1 << ".." << c.hole.x2;
        }
    }
}

TEST(HoleDeathTest, EmptyRangeAndUnknownTypeStop)
{
    // A death test runs its statement in a child process and matches the text that it prints while
    // dying, so these checks need a build with assertions enabled. An x2 equal to x1 would make
    // the step 1 / (x2 - x1) a division by zero.
    std::vector<float> p = flat(PROFILE_LENGTH, 1.0f);
    Hole empty = {HOLE_LINE, 10, 10, 0.1f, 0.1f};
    Hole unknown = {3, 10, 20, 0.1f, 0.1f};
    EXPECT_DEATH(create_hole(p.data(), PROFILE_LENGTH, &empty), "hole->x2 > hole->x1");
    // The dots stand for the quote marks around the asserted 0, whichever characters the C library
    // prints.
    EXPECT_DEATH(create_hole(p.data(), PROFILE_LENGTH, &unknown), "Assertion .0. failed");
}

TEST(WoodProfileTest, WideHoleOnTheWideBlank)
{
    std::vector<float> p = target_of(0, 2);
    for (int i = 0; i < PROFILE_LENGTH; i++) {
        if (i < 128 || i >= 384) {
            EXPECT_EQ(p[i], 1.0f) << "sample " << i;
        }
    }
    // The three samples together show a dip: 0.7 at the edge, 0.5 in the middle at 256 and almost
    // back at 0.7 by 383. A straight ramp could not pass all of them.
    EXPECT_EQ(p[128], 0.7f);
    EXPECT_EQ(p[256], 0.5f);
    EXPECT_LT(p[383], 0.71f);
}

// one telling sample of every hole list, worked out by hand
TEST(WoodProfileTest, EveryHoleListThroughItsShapes)
{
    struct Case {
        const char* name;
        int level, shape, sample;
        float want;
    } cases[] = {
        {"plain", 0, 0, 51, 0.3f},
        {"plain", 0, 0, 150, 0.5f},
        {"round_middle", 0, 1, 203, 0.5f - 0.4f * 101 / 102},
        {"round_middle", 0, 1, 204, 0.5f},
        {"round_middle", 0, 1, 255, 0.30002f},
        {"three_sharps", 1, 0, 128, 0.1f},
        {"sawtooth", 1, 1, 68, 0.5f},
        {"sawtooth", 1, 1, 51, 0.3f},
        {"three_curves", 1, 3, 153, 0.1f},
        {"cut_balls", 2, 0, 153, 0.2f + 0.2f * 51 / 307},
        {"cut_balls", 2, 0, 102, 0.1f},
        {"three_balls", 2, 1, 101, 0.5f - 0.4f * 41 / 42},
        {"hair", 2, 4, 200, 0.1f},
        {"two_balls", 3, 1, 0, 0.5f},
        {"two_balls", 3, 1, 511, 0.1f + 0.4f * 102 / 103},
        {"nibble", 3, 3, 0, 0.1f},
        {"nibble", 3, 3, 256, 0.5f},
        {"curveball", 4, 2, 0, 0.1f},
        {"curveball", 4, 2, 100, 0.5f},
        {"curveball", 4, 2, 511, 0.3f},
        {"worm", 4, 3, 0, 0.1f},
        {"worm", 4, 3, 153, 0.5f},
        {"wavy", 5, 0, 51, 0.1f},
        {"wavy", 5, 0, 153, 1.0f},
    };
    // Samples next to a hole's end show whether x2 is left out. For round_middle, sample 203 wants
    // 0.5 - 0.4 * 101 / 102 = 0.1039, one step short of 0.1, and 204 is back at the blank's 0.5.
    for (const Case& c : cases)
        EXPECT_NEAR(target_of(c.level, c.shape)[c.sample], c.want, 1e-5) << c.name << " sample " << c.sample;
}

TEST(WoodDerivateTest, CentralInsideOneSidedAtTheEnds)
{
    std::vector<float> p(PROFILE_LENGTH);
    for (int i = 0; i < PROFILE_LENGTH; i++)
        p[i] = 0.001f * i * i;  // growing along the axis: negative slopes
    // The slope is the left neighbour minus the right one, the reverse of the usual sign. At an
    // end the sample itself takes the place of the missing neighbour and nothing is halved. At 200
    // it is (39.601 - 40.401) / 2 = -0.4.
    EXPECT_FLOAT_EQ(wood_derivate(p.data(), PROFILE_LENGTH, 0), p[0] - p[1]);
    EXPECT_FLOAT_EQ(wood_derivate(p.data(), PROFILE_LENGTH, 511), p[510] - p[511]);
    EXPECT_FLOAT_EQ(wood_derivate(p.data(), PROFILE_LENGTH, 200), (p[199] - p[201]) / 2);
    EXPECT_LT(wood_derivate(p.data(), PROFILE_LENGTH, 200), 0);
}

TEST(WoodDerivateDeathTest, OutsideTheProfileStops)
{
    std::vector<float> p = flat(PROFILE_LENGTH, 1.0f);
    // The length itself is the first index past the end, so this and -1 are the nearest invalid
    // positions on either side.
    EXPECT_DEATH(wood_derivate(p.data(), PROFILE_LENGTH, PROFILE_LENGTH), "x >= 0 && x < length");
    EXPECT_DEATH(wood_derivate(p.data(), PROFILE_LENGTH, -1), "x >= 0 && x < length");
}

TEST(LevelTableTest, ShapesAndLimitsAsPublished)
{
    struct Want {
        const char* music;
        int time_limit, min_score;
        std::vector<int> max_scores;
        std::vector<float> radii;
    } want[] = {
        {"vrondelpop.mp3", 210, 1000, {1000, 1000, 2000}, {0.5f, 0.5f, 1.0f}},
        {"talttapop.mp3", 180, 2000, {2000, 1000, 1000, 3000}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"vrondelpop.mp3", 180, 4000, {2000, 4000, 2000, 3000, 5000}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"lightsaberpop.mp3", 120, 5000, {2000, 4000, 5000, 6000}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"talttapop.mp3", 120, 7000, {4000, 6000, 8000, 8000}, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"lightsaberpop.mp3", 40, 1000, {10000}, {1.0f}},
    };
    int count = 0;
    // The level list ends at a null description and each shape list at null holes. The ASSERT_LT
    // checks stop the walk before it reads past the expected tables if a list is longer than they
    // are.
    for (const Level* l = levels; l->description; l++, count++) {
        ASSERT_LT(count, 6);
        const Want& w = want[count];
        EXPECT_STREQ(l->music_file, w.music);
        EXPECT_EQ(l->time_limit, w.time_limit);
        EXPECT_EQ(l->min_score, w.min_score);
        size_t n = 0;
        for (const Shape* s = l->shapes; s->holes; s++, n++) {
            ASSERT_LT(n, w.max_scores.size()) << "level " << count;
            EXPECT_EQ(s->max_score, w.max_scores[n]);
            EXPECT_EQ(s->radius, w.radii[n]);
            EXPECT_EQ(s->stress_rate, 0.003f);
        }
        // Catches a list that ends early, which the checks inside the loop cannot see.
        EXPECT_EQ(n, w.max_scores.size()) << "level " << count;
        EXPECT_LE(n, size_t(MAX_SHAPES));
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(levels[6].shapes, nullptr);
}

TEST(LevelTableTest, MissionTextsByteForByte)
{
    // The spelling is part of the expected bytes, so any change to a mission text must be made
    // here too. A hex escape swallows every hex digit after it; these stay one byte long because r
    // and R are not hex digits.
    const char* const want[] = {
        "Level 1: Introduction\n\nYou are broke, bored and lonely, looking for a job.\nOne day, you "
        "spot a job advertisement in a local magazine.\nA woodworks firm is looking for an addition "
        "to their\nstaff that is able to handle the difficulties of turning.\n\nYou are determined "
        "to spread fear to the world\nwith your uber chisel handling skills!",
        "Level 2: The beginning\n\nSo you made throught the first level without a hitch.\nBut more "
        "is to come! Much more. You move on to new,\nharder assigments. Be sure to check the new "
        "tools\navailable.\n\nTakaisin vrondeln \xE4\xE4reen!",
        "Level 3: Rising\n\nSeems that you are becoming the turning master!\nMore challenging tasks "
        "are waiting for you and your\nskills. Let's see how the next level goes.\n\nTakaisin "
        "vrondeln \xE4\xE4reen.",
        "Level 4: Getting harder\n\nThe days and nights are blurring together as you work\ntrought "
        "the given shapes. All the shapes are starting to\nlook the same. All you can hear anymore "
        "is the humming of\nthe motor.\n\nVRONDELN \xC4\xC4REEN! ASENTO! LEPO!",
        "Level 5: On to victory!\n\nCongratulations! You made it this far!\nvrondeln \xE4\xE4reen >>",
        "Level 6: Final showdown!\n\nThink fast and you will gain a place in the hall\nof fame and "
        "earn the respect of others!\n\nawwyeah!",
    };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(std::string(levels[i].description), want[i]) << "level " << i + 1;
    // Latin-1, one byte per character: no UTF-8 sequence slipped in
    EXPECT_NE(std::string(levels[3].description).find("\xC4\xC4REEN"), std::string::npos);
    // In UTF-8 both the small and the capital a with dots begin with the byte C3, so finding one
    // would mean that the text had been converted.
    EXPECT_EQ(std::string(levels[1].description).find("\xC3"), std::string::npos);
}

class NewShapeTest : public testing::Test {
protected:
    void TearDown() override
    {
        // m_level goes away with the fixture, so a level still pointing at it would dangle in the
        // next test.
        level = levels;
        shape_num = 0;
    }
    void put_on_lathe(const Shape* shapes, int index)
    {
        // Kept in a member and not in a local, because level still points at it after this
        // function returns.
        m_level = {shapes, "test", "none.mp3", 60, 0};
        level = &m_level;
        shape_num = index;
        // level and shape_num must be set before new_shape, which reads them, and the dirtying
        // must come before it too, or it would overwrite the result.
        dirty_piece_state();
        new_shape();
    }

private:
    Level m_level;
};

TEST_F(NewShapeTest, FreshBlankAndTargetWithThePieceAtRest)
{
    level = &levels[4];
    shape_num = 3;  // worm, on the wide blank
    dirty_piece_state();
    new_shape();
    // The blank takes the shape's own radius, 1.0 here, where most shapes in the table have 0.5.
    EXPECT_EQ(std::vector<float>(cut_profile, cut_profile + PROFILE_LENGTH), flat(PROFILE_LENGTH, 1.0f));
    EXPECT_EQ(std::vector<float>(current_shape, current_shape + PROFILE_LENGTH), target_of(4, 3));
    EXPECT_FALSE(explosion);
    EXPECT_FALSE(motor_on);
    EXPECT_FALSE(motor_been_on);
    EXPECT_EQ(speed.value, 0);
    EXPECT_EQ(speed.velocity, 0);
    EXPECT_EQ(speed.target, 0);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(wood_fly, 0);
    // The one value that does not go to zero: the raise starts at 20 with a target of 0, so the
    // new piece still has a way to travel.
    EXPECT_EQ(wood_raise.value, 20);
    EXPECT_EQ(wood_raise.velocity, 0);
    EXPECT_EQ(wood_raise.target, 0);
}

TEST_F(NewShapeTest, CornersAllowedAreOneAndAHalfTimesTheTargets)
{
    // A list holding nothing but the end marker: the target is then the flat blank, with no
    // corners to allow for.
    const Hole none[] = {END};
    // 1 corner: a small step where a ramp of slope 0.006 begins (0.006, then 0.003 and -0.003);
    // 2: a step down at sample 0 (0.1 and 0.1); 4: a flat groove (two steps)
    const Hole seven[] = {
        {HOLE_LINE, 500, 512, 0.488f, 0.416f},
        {HOLE_LINE, -5, 1, 0.3f, 0.3f},
        {HOLE_LINE, 200, 250, 0.3f, 0.3f},
        END,
    };
    const Shape shapes[] = {
        {none, 1000, 0.5f, 0.003f},
        {seven, 1000, 0.5f, 0.003f},
        {nullptr, 0, 0, 0},
    };
    put_on_lathe(shapes, 0);
    // The count was 99 before new_shape, so 0 shows that it starts afresh and does not add to the
    // last piece's corners.
    EXPECT_EQ(shape_corners, 0);
    put_on_lathe(shapes, 1);
    // 1 + 2 + 4 = 7 corners, and 7 * 1.5 = 10.5 is cut to 10. An odd count is needed to show the
    // rounding, since an even one gives a whole number.
    EXPECT_EQ(shape_corners, 10);
}
