// test_particles.cpp: chips and smoke puffs: jitter, motion, ageing and removal
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/utils.h"
#include "sim/particles.h"

namespace {

// Adds particles with known starting values, steps time by hand and compares the result with the
// motion worked out on paper. The chip and smoke lists are shared state that outlives a test, so
// the fixture empties them before and after each one. Randomness is handled in two ways: a test
// either seeds rand and replays the draws, or reads the velocity after add_particle has jittered
// it and checks only the change. make leaves the age unset, because add_particle restarts it at 0.
Particle make(bool is_smoke, vec3 pos, vec3 vel)
{
    Particle p;
    p.is_smoke = is_smoke;
    p.col = is_smoke ? SMOKE_COLOR : CHIP_COLOR;
    p.pos = pos;
    p.vel = vel;
    return p;
}

// the three jitter draws add_particle will make after srand(seed)
vec3 jitter_after(unsigned seed)
{
    // The first seed lets the draws be read here; the second rewinds rand so the code under test
    // gets the same three. Nothing else may call rand in between.
    srand(seed);
    vec3 j;
    j.x = randf(-2, 2);
    j.y = randf(-2, 2);
    j.z = randf(-2, 2);
    srand(seed);
    return j;
}

class ParticleTest : public testing::Test {
protected:
    void SetUp() override { kill_particles(); }
    void TearDown() override { kill_particles(); }
};

}  // namespace

TEST_F(ParticleTest, EmptyListsStayEmpty)
{
    update_particles(0.1f);
    EXPECT_TRUE(live_chips().empty());
    EXPECT_TRUE(live_smoke().empty());
}

TEST_F(ParticleTest, AddingJittersTheVelocityInTheOrderXYZAndRestartsTheAge)
{
    vec3 j = jitter_after(42);
    Particle p = make(false, vec3(1, 2, 3), vec3(0, -20, 0));
    // A stale age, so that the restart to 0 shows.
    p.age = 5;
    add_particle(p);
    ASSERT_EQ(live_chips().size(), 1u);
    const Particle& chip = live_chips().front();
    EXPECT_EQ(chip.vel.x, 0 + j.x);
    EXPECT_EQ(chip.vel.y, -20 + j.y);
    EXPECT_EQ(chip.vel.z, 0 + j.z);
    EXPECT_EQ(chip.age, 0);
    EXPECT_EQ(chip.pos.x, 1);
    EXPECT_EQ(chip.pos.z, 3);
    EXPECT_TRUE(live_smoke().empty());

    add_particle(make(true, vec3(), vec3()));
    EXPECT_EQ(live_chips().size(), 1u);
    EXPECT_EQ(live_smoke().size(), 1u);
}

TEST_F(ParticleTest, ChipFallsWithDragAndGravityUsingTheOldVelocity)
{
    add_particle(make(false, vec3(1, 2, 3), vec3(10, -20, 10)));
    // A copy, since the update changes the particle in the list; it also captures the jittered
    // velocity, so no seed is needed.
    Particle before = live_chips().front();
    update_particles(0.1f);
    const Particle& after = live_chips().front();
    // Acceleration is -50 - 0.1 v. Over 0.1 s the velocity changes by -5 - 0.01 v, and the
    // position by 0.1 v plus half of 0.01 times the acceleration: 0.0995 v - 0.25.
    EXPECT_NEAR(after.vel.z - before.vel.z, -5 - 0.01f * before.vel.z, 1e-5);
    EXPECT_NEAR(after.pos.z - before.pos.z, 0.0995f * before.vel.z - 0.25f, 1e-5);
    EXPECT_NEAR(after.vel.x, 0.99f * before.vel.x, 1e-5);
    EXPECT_NEAR(after.pos.x - before.pos.x, 0.0995f * before.vel.x, 1e-5);
    EXPECT_NEAR(after.pos.y - before.pos.y, 0.0995f * before.vel.y, 1e-5);
    EXPECT_FLOAT_EQ(after.age, 0.1f);
}

TEST_F(ParticleTest, SmokeRisesAndWandersWithThreeFreshDraws)
{
    add_particle(make(true, vec3(0, 0, 0), vec3(0, 0, 0)));
    Particle before = live_smoke().front();
    // Seeded after add_particle, whose own jitter would otherwise use up these draws.
    vec3 r = jitter_after(7);  // the wander draws x, y, z: same range as the jitter
    update_particles(0.1f);
    const Particle& after = live_smoke().front();
    // the position moves with the old velocity only
    EXPECT_NEAR(after.pos.z - before.pos.z, 0.1f * before.vel.z, 1e-6);
    EXPECT_NEAR(after.vel.x - before.vel.x, (-0.1f * before.vel.x + r.x * 0.1f) * 0.1f, 1e-6);
    EXPECT_NEAR(after.vel.y - before.vel.y, (-0.1f * before.vel.y + r.y * 0.1f) * 0.1f, 1e-6);
    EXPECT_NEAR(after.vel.z - before.vel.z, (20 - 0.1f * before.vel.z + r.z * 0.1f) * 0.1f, 1e-6);
}

TEST_F(ParticleTest, EachIsRemovedInTheUpdateThatTakesItPastTwoSeconds)
{
    for (bool smoke : {false, true}) {
        add_particle(make(smoke, vec3(), vec3()));
        const std::list<Particle>& list = smoke ? live_smoke() : live_chips();
        // Two steps of 1.0f add up to exactly 2 in float, so this pins the limit as exclusive: age
        // 2 stays, 2.01 goes.
        update_particles(1.0f);
        update_particles(1.0f);
        ASSERT_EQ(list.size(), 1u) << "at exactly 2 s, smoke " << smoke;
        update_particles(0.01f);
        EXPECT_TRUE(list.empty()) << "past 2 s, smoke " << smoke;
    }
}

TEST_F(ParticleTest, RemovalKeepsTheOthersInOrder)
{
    add_particle(make(false, vec3(1, 0, 0), vec3()));
    update_particles(1.5f);
    add_particle(make(false, vec3(2, 0, 0), vec3()));
    update_particles(0.6f);  // the first is now 2.1 s old
    add_particle(make(false, vec3(3, 0, 0), vec3()));
    ASSERT_EQ(live_chips().size(), 2u);
    EXPECT_NEAR(live_chips().front().age, 0.6f, 1e-6);
    EXPECT_EQ(live_chips().back().age, 0);
    EXPECT_EQ(live_chips().back().pos.x, 3);
}

TEST_F(ParticleTest, KillEmptiesBothLists)
{
    for (int i = 0; i < 5; i++) {
        add_particle(make(false, vec3(), vec3()));
        add_particle(make(true, vec3(), vec3()));
    }
    kill_particles();
    EXPECT_TRUE(live_chips().empty());
    EXPECT_TRUE(live_smoke().empty());
}
