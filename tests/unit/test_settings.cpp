// test_settings.cpp: the settings file: reading what players wrote, writing it back safely
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common.h"
#include "sound.h"
#include "temp_dir.h"

namespace {

class SettingsFile : public testing::Test {
protected:
    TempDir home;
    std::string saved_home;

    void SetUp() override
    {
        const char* old = getenv("HOME");
        saved_home = old ? old : "";
        setenv("HOME", home.path().c_str(), 1);
        music_enabled = true;
    }
    void TearDown() override
    {
        setenv("HOME", saved_home.c_str(), 1);
        music_enabled = true;
    }
    bool music_after_loading(const std::string& content)
    {
        music_enabled = true;
        home.write(".vrondel.cfg", content);
        testing::internal::CaptureStdout();
        load_settings();
        testing::internal::GetCapturedStdout();
        return music_enabled;
    }
};

struct Case {
    const char* content;
    bool music;
};

}  // namespace

TEST_F(SettingsFile, PathIsUnderHome)
{
    EXPECT_EQ(get_settings_file(), home.path() + "/.vrondel.cfg");
}

TEST_F(SettingsFile, LinesThatChangeOrKeepTheMusicSwitch)
{
    const Case cases[] = {
        {"music no\n", false},
        {"music yes\n", true},
        {"music no", false},                  // no final line feed
        {"   music \t  no  trailing words\n", false},
        {"music\tno\n", false},
        {"music NO\n", true},                 // values are lower case
        {"Music no\n", true},                 // keys are case-sensitive
        {"music\n", true},                    // key alone
        {"#music no\n", true},
        {" #music no\n", true},               // key "#music" matches nothing
        {"\n\nvolume 3\nmusic no\n", false},
        {"music no\nmusic yes\n", true},      // later lines win
        {"music yes\nmusic maybe\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(music_after_loading(c.content), c.music) << '"' << c.content << '"';
}

TEST_F(SettingsFile, MissingFileKeepsDefaultsAndLogsThePath)
{
    testing::internal::CaptureStdout();
    load_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "load_settings()\n  settings file: " + home.path() + "/.vrondel.cfg\n");
    EXPECT_TRUE(music_enabled);
}

TEST_F(SettingsFile, SaveWritesOneLinePerSettingAndRoundTrips)
{
    home.write(".vrondel.cfg", "# old comment\nmusic yes\n");
    music_enabled = false;
    save_settings();
    EXPECT_EQ(home.read(".vrondel.cfg"), "music no\n");
    EXPECT_FALSE(std::filesystem::exists(home.file(".vrondel.cfg.tmp")));
    EXPECT_FALSE(music_after_loading(home.read(".vrondel.cfg")));
}

TEST_F(SettingsFile, FailedWriteWarnsAndKeepsTheOldFile)
{
    home.write(".vrondel.cfg", "music no\n");
    // a directory where the new file would be written makes the write fail
    std::filesystem::create_directory(home.file(".vrondel.cfg.tmp"));
    music_enabled = true;
    testing::internal::CaptureStderr();
    save_settings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: Unable to save settings to " + home.path() + "/.vrondel.cfg\n");
    EXPECT_EQ(home.read(".vrondel.cfg"), "music no\n");
}

TEST_F(SettingsFile, UnwritableHomeStillExitsWithStatusZero)
{
    setenv("HOME", (home.path() + "/missing").c_str(), 1);
    EXPECT_EXIT(exit(), testing::ExitedWithCode(0), "WARNING: Unable to save settings to");
}

TEST_F(SettingsFile, WithoutHomeLoadAndSaveShareOnePath)
{
    unsetenv("HOME");
    std::string path = get_settings_file();
    EXPECT_NE(path.find("/.vrondel.cfg"), std::string::npos);
    EXPECT_EQ(path, get_settings_file());
}
