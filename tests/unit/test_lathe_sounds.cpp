// test_lathe_sounds.cpp: which sounds the motor switch and the cutting switch
// play and stop, heard through the mixer
#include <gtest/gtest.h>

#include "platform/sound.h"
#include "screens/lathe.h"
#include "sim/chisel.h"
#include "sim/wood.h"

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
