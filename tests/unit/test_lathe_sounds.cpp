// test_lathe_sounds.cpp: which sounds the motor switch and the cutting switch
// play and stop, heard through the mixer
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/sound.h"
#include "screens/lathe.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"
#include "support/fixtures.h"

namespace {

// Each effect is a constant mono level; the mixed level of one frame tells
// which of them are playing.
struct Tone {
    Sound* sound;
    short level;
};

const Tone tones[] = {
    {&cutting_sound, 1}, {&sanding, 2}, {&lightsaber_hit, 4}, {&lightsaber_always, 8}, {&motor_sound, 16},
};

class CuttingSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        kill_sounds();
        for (const Tone& t : tones) {
            t.sound->channels = 1;
            t.sound->data.assign(100, t.level);
        }
        cutting = false;
    }
    void TearDown() override
    {
        kill_sounds();
        for (const Tone& t : tones) {
            t.sound->data.clear();
            t.sound->channels = 0;
        }
        blade_num = 0;
        cutting = false;
    }

    // the sum of the levels playing, from one mixed frame
    static int playing()
    {
        short frame[2];
        fill_audio(nullptr, reinterpret_cast<Uint8*>(frame), sizeof frame);
        return frame[0];
    }
};

}  // namespace

TEST_F(CuttingSoundTest, EachToolLoopsItsOwnSound)
{
    struct Case {
        int slot;
        int level;
    } cases[] = {{0, 1}, {2, 1}, {4, 1}, {SANDING_SLOT, 2}, {LIGHTSABER_SLOT, 4}};
    for (const Case& c : cases) {
        blade_num = c.slot;
        begin_cutting();
        EXPECT_TRUE(cutting);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(playing(), c.level) << "slot " << c.slot;  // looping, past its 100 samples
        end_cutting();
        EXPECT_FALSE(cutting);
        EXPECT_EQ(playing(), 0) << "slot " << c.slot;
    }
}

TEST_F(CuttingSoundTest, EndCuttingStopsEveryCuttingLoopButNotTheHumOrTheMotor)
{
    blade_num = 0;
    begin_cutting();
    begin_cutting();  // a second press adds a second loop
    blade_num = SANDING_SLOT;
    begin_cutting();
    play_sound(&lightsaber_always, -1);
    play_sound(&motor_sound, -1);
    EXPECT_EQ(playing(), 1 + 1 + 2 + 8 + 16);
    end_cutting();
    EXPECT_EQ(playing(), 8 + 16);
}

TEST_F(CuttingSoundTest, EndCuttingWithNothingPlayingOnlyClearsTheFlag)
{
    cutting = true;
    end_cutting();
    EXPECT_FALSE(cutting);
    EXPECT_EQ(playing(), 0);
}

namespace {

class MotorTest : public testing::Test {
protected:
    void SetUp() override
    {
        kill_sounds();
        motor_sound.channels = 1;
        motor_sound.data.assign(100, 16);
        level = levels;
        shape_num = 0;
        new_shape();
    }
    void TearDown() override
    {
        kill_sounds();
        motor_sound.data.clear();
        motor_sound.channels = 0;
    }
    static int heard()
    {
        short frame[2];
        fill_audio(nullptr, reinterpret_cast<Uint8*>(frame), sizeof frame);
        return frame[0];
    }
};

}  // namespace

TEST_F(MotorTest, OnLoopsTheMotorAndSpinsUp)
{
    switch_motor();
    EXPECT_TRUE(motor_on);
    EXPECT_FALSE(motor_been_on);
    EXPECT_EQ(speed.target, 1000);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(heard(), 16);
}

TEST_F(MotorTest, TwiceLeavesItOffSilentAndMarked)
{
    speed.value = 400;
    switch_motor();
    switch_motor();
    EXPECT_FALSE(motor_on);
    EXPECT_TRUE(motor_been_on);
    EXPECT_EQ(speed.target, 0);
    EXPECT_EQ(speed.value, 400);  // it runs down through the spring, not at once
    EXPECT_EQ(heard(), 0);
}

TEST_F(CuttingSoundTest, ACutThatBreaksTheWoodStopsTheCuttingLoopAndBangs)
{
    // the bang is decoded from the working directory on first use
    TempDir dir;
    std::string frame("\xFF\xFB\x10\xC0", 4);  // MPEG-1 layer III, 32 kbit/s, 44 100 Hz, mono
    frame.append(100, '\0');
    dir.write("explosion.mp3", frame + frame + frame);
    char* cwd = getcwd(nullptr, 0);
    std::string previous = cwd;
    free(cwd);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    level = levels;
    shape_num = 0;
    new_shape();
    speed.value = 1000;
    inventory[0] = &chisels[0];
    blade_num = 0;
    create_blade(&blades[0], current_blade);
    stress[0] = 0;
    blade_x = 0;
    float r = 0.02f * speed.value * chisels[0].cut_rate;
    for (int j = 249; j < 249 + 15; j++)
        cut_profile[j] = 0.05f + r / 2;
    begin_cutting();
    EXPECT_EQ(playing(), 1);

    cut_frame(0.02f);
    Sound* bang = sound_effect("explosion.mp3");
    EXPECT_TRUE(explosion);
    EXPECT_FALSE(cutting);
    EXPECT_EQ(playing(), 0);  // the loop is gone; the bang is silence
    EXPECT_TRUE(sound_playing(bang));

    kill_particles();
    new_shape();
    EXPECT_EQ(chdir(previous.c_str()), 0);
}
