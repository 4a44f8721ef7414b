// test_common.cpp: springs, the frame timer, random numbers, strf, the data-file check
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/utils.h"
#include "platform/data_check.h"
#include "platform/window.h"
#include "support/fixtures.h"

TEST(Spring, FrameIsCutIntoStepsOfAtMostTwoHundredths)
{
    // a constant pull (stiffness 0 and no damping) shows the step lengths in the value:
    // each step adds the old velocity times h, and the velocity never changes
    struct Case {
        float dt;
        float distance;
    };
    for (Case c : {Case{0.05f, 0.05f}, Case{0.02f, 0.02f}, Case{0.021f, 0.021f}}) {
        Spring<float> s;
        s.velocity = 1;
        s.update(c.dt, 0);
        EXPECT_FLOAT_EQ(s.value, c.distance);
    }
    // with a stiffness the first step only changes the velocity: 0.05 s is 3 steps
    Spring<float> s;
    s.target = 1;
    s.update(0.05f, 100);
    float v1 = 100 * 0.02f, x2 = v1 * 0.02f, v2 = v1 + (100 * (1 - 0) - v1 * 20) * 0.02f;
    float a3 = 100 * (1 - x2) - v2 * 20;
    EXPECT_FLOAT_EQ(s.value, x2 + v2 * 0.01f);
    EXPECT_FLOAT_EQ(s.velocity, v2 + a3 * 0.01f);
}

TEST(Spring, ApproachesWithoutOvershoot)
{
    Spring<float> s;
    s.target = 1;
    float previous = 0;
    for (int i = 0; i < 15; i++) {
        s.update(0.02f, 100);
        EXPECT_LE(s.value, 1.0f);
        EXPECT_GE(s.value, previous);
        previous = s.value;
    }
    EXPECT_NEAR(1 - s.value, 0.1671f, 0.0001f);

    Spring<vec3> at_rest;
    at_rest.value = at_rest.target = vec3(3, -2, 1);
    at_rest.update(0.2f, 100);
    EXPECT_EQ(at_rest.value.x, 3);
    EXPECT_EQ(at_rest.value.y, -2);
    EXPECT_EQ(at_rest.velocity.z, 0);
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(TimerTest, ClampsAndMeasuresAcrossTheTickWrap)
{
    Timer t;
    t.last = SDL_GetTicks() - 1000;  // a long stall
    EXPECT_EQ(t.get_dt(), 0.2f);
    t.last = SDL_GetTicks() + 1;     // a clock that seems to run back is a huge unsigned gap
    EXPECT_EQ(t.get_dt(), 0.2f);

    // 20 ms before the counter wraps: the unsigned difference is still the true gap
    t.last = 0xFFFFFFFFu - 19;
    uint32_t before = SDL_GetTicks();
    float dt = t.get_dt();
    uint32_t after = SDL_GetTicks();
    EXPECT_GE(dt, (before + 20) * 0.001f - 1e-6f);
    EXPECT_LE(dt, std::min(0.2f, (after + 20) * 0.001f + 1e-6f));

    t.last = SDL_GetTicks() - 50;
    EXPECT_NEAR(t.get_dt(), 0.05f, 0.02f);
    EXPECT_LT(t.get_dt(), 0.01f);  // the second reading measures from the first
}

TEST(Randf, StaysInItsHalfOpenRange)
{
    srand(7);
    for (int i = 0; i < 200000; i++) {
        float r = randf(0, 1);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        float reversed = randf(5, -5);
        ASSERT_GT(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    EXPECT_EQ(randf(2.5f, 2.5f), 2.5f);
}

TEST(Randf, TheLargestDrawsStayShortOfTheFarEnd)
{
    // 2^31 - 64 and above become 2^31 as floats; 2^31 - 128 is the largest
    // float below it, and a + that fraction of (b - a) can still round onto b
    const int draws[] = {RAND_MAX, RAND_MAX - 1, RAND_MAX - 63, RAND_MAX - 64, RAND_MAX - 127, 0};
    const struct {
        float a, b;
    } ranges[] = {{0, 1}, {1, 2}, {-3, 3}, {0, 20}, {-0.5f, 1e8f}, {5, -5}, {2, 1}};
    for (auto range : ranges) {
        float lo = std::min(range.a, range.b), hi = std::max(range.a, range.b);
        for (int r : draws) {
            float f = randf_of(range.a, range.b, r);
            EXPECT_NE(f, range.b) << range.a << " to " << range.b << ", draw " << r;
            EXPECT_GE(f, lo) << range.a << " to " << range.b << ", draw " << r;
            EXPECT_LE(f, hi) << range.a << " to " << range.b << ", draw " << r;
        }
        EXPECT_EQ(randf_of(range.a, range.b, 0), range.a);
    }
    EXPECT_EQ(randf_of(2.5f, 2.5f, RAND_MAX), 2.5f);
}

TEST(Strf, FormatsTextOfAnyLength)
{
    EXPECT_EQ(strf("%d-%s", 42, "x"), "42-x");
    EXPECT_EQ(strf("%s", std::string(5000, 'z').c_str()).size(), 5000u);
    EXPECT_EQ(strf("%s", ""), "");
}

namespace {

class VerifyData : public testing::Test {
protected:
    TempDir dir;
    WorkingDir in_dir{dir.path()};
    void SetUp() override { dir.write("a.txt", "abc"); }

    std::string error_of(const Checksum* table)
    {
        testing::internal::CaptureStdout();
        try {
            verify_data(table);
        } catch (const std::runtime_error& e) {
            testing::internal::GetCapturedStdout();
            return e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "verify_data()\n");
        return "";
    }
};

}  // namespace

TEST_F(VerifyData, AcceptsMatchingFilesAndNamesTheFirstBadOne)
{
    const Checksum good[] = {{"a.txt", "a9993e364706816aba3e25717850c26c9cd0d89d"}, {nullptr, nullptr}};
    EXPECT_EQ(error_of(good), "");
    const Checksum empty[] = {{nullptr, nullptr}};
    EXPECT_EQ(error_of(empty), "");

    const Checksum missing[] = {{"a.txt", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                                {"b.txt", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                                {nullptr, nullptr}};
    EXPECT_EQ(error_of(missing), "Missing file: b.txt");

    dir.write("a.txt", "abd");
    EXPECT_EQ(error_of(good), "Corrupted file: a.txt");

    dir.write("a.txt", "abc");
    const Checksum upper[] = {{"a.txt", "A9993E364706816ABA3E25717850C26C9CD0D89D"}, {nullptr, nullptr}};
    EXPECT_EQ(error_of(upper), "Corrupted file: a.txt");
}
