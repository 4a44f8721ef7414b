// test_sound_effect.cpp: an effect is decoded by its first use and shared after it
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/sound.h"
#include "temp_dir.h"

namespace {

// three frames of MPEG-1 layer III silence: 32 kbit/s, 44 100 Hz, mono
std::string silent_mp3()
{
    std::string frame("\xFF\xFB\x10\xC0", 4);
    frame.append(100, '\0');
    return frame + frame + frame;
}

// the effects of a scratch directory, entered for the test
class SoundEffectTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        char* cwd = getcwd(nullptr, 0);
        m_previous = cwd;
        free(cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(m_previous.c_str()), 0); }

private:
    std::string m_previous;
};

}  // namespace

TEST_F(SoundEffectTest, FirstUseDecodesWithItsLineAndLaterUsesShareTheSound)
{
    dir.write("effect_once.mp3", silent_mp3());
    testing::internal::CaptureStdout();
    Sound* first = sound_effect("effect_once.mp3");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loading effect_once.mp3\n  1 channels\n  3456 samples, 0.1 sec\n");
    EXPECT_EQ(first->channels, 1);
    EXPECT_FALSE(first->data.empty());

    // gone from the disk: the decoded one is used, silently
    ASSERT_EQ(unlink(dir.file("effect_once.mp3").c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sound_effect("effect_once.mp3"), first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundEffectTest, AFailedDecodeIsTriedAgainByTheNextUse)
{
    EXPECT_THROW(sound_effect("effect_later.mp3"), std::runtime_error);
    dir.write("effect_later.mp3", silent_mp3());
    testing::internal::CaptureStdout();
    Sound* s = sound_effect("effect_later.mp3");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("loading effect_later.mp3\n", 0), 0u);
    EXPECT_EQ(s->channels, 1);
}
