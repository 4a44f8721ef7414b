// test_sound_effect.cpp: an effect is decoded by its first use and shared after it
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/sound.h"
#include "support/fixtures.h"

namespace {

// three frames of MPEG-1 layer III silence: 32 kbit/s, 44 100 Hz, mono
std::string silent_mp3()
{
    std::string frame("\xFF\xFB\x10\xC0", 4);
    frame.append(100, '\0');
    return frame + frame + frame;
}

}  // namespace

TEST(SoundEffect, FirstUseDecodesWithItsLinesAndLaterUsesShareTheSound)
{
    TempDir dir;
    std::string file = dir.file("effect_once.mp3");
    dir.write("effect_once.mp3", silent_mp3());
    testing::internal::CaptureStdout();
    Sound* first = sound_effect(file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "loading " + file + "\n  1 channels\n  3456 samples, 0.1 sec\n");
    EXPECT_EQ(first->channels, 1);
    EXPECT_FALSE(first->data.empty());

    // gone from the disk: the decoded one is used, silently
    ASSERT_EQ(unlink(file.c_str()), 0);
    testing::internal::CaptureStdout();
    Sound* again = nullptr;
    EXPECT_NO_THROW(again = sound_effect(file.c_str()));
    EXPECT_EQ(again, first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SoundEffect, AFailedDecodeIsTriedAgainByTheNextUse)
{
    TempDir dir;
    std::string file = dir.file("effect_later.mp3");
    EXPECT_THROW(sound_effect(file.c_str()), std::runtime_error);
    dir.write("effect_later.mp3", silent_mp3());
    testing::internal::CaptureStdout();
    Sound* s = sound_effect(file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("loading " + file + "\n", 0), 0u);
    EXPECT_EQ(s->channels, 1);
}
