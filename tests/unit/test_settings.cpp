// test_settings.cpp: the settings file: reading what players wrote, writing it back safely
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "support/fixtures.h"

namespace {

class SettingsFile : public testing::Test {
protected:
    TempDir home;
    HomeDir in_home{home.path()};

    void SetUp() override { music_enabled = true; }
    void TearDown() override { music_enabled = true; }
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

namespace fs = std::filesystem;

const unsigned PATIENCE = 20;  // seconds a child may take for what takes microseconds

// the names in a directory: a save must leave no temporary file behind
std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}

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
        {"music no", false},  // no final line feed
        {"   music \t  no  trailing words\n", false},
        {"music\tno\n", false},
        {"music NO\n", true},  // values are lower case
        {"Music no\n", true},  // keys are case-sensitive
        {"music\n", true},     // key alone
        {"#music no\n", true},
        {" #music no\n", true},  // key "#music" matches nothing
        {"\n\nvolume 3\nmusic no\n", false},
        {"music no\nmusic yes\n", true},  // later lines win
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
    music_enabled = true;
    // A file size limit of zero makes the write itself fail, whoever runs the
    // test. It holds for every file the process writes, so the warning goes to
    // a pipe and the child reports by its status.
    auto save_under_no_space = [this] {
        int warning_pipe[2];
        if (pipe(warning_pipe) != 0)
            std::_Exit(2);
        dup2(warning_pipe[1], STDERR_FILENO);
        rlimit none = {0, 0};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &none);
        save_settings();
        char warning[256] = "";
        ssize_t n = read(warning_pipe[0], warning, sizeof warning - 1);
        bool warned = n > 0 && std::string(warning) ==
                                   "WARNING: Unable to save settings to " + home.path() + "/.vrondel.cfg\n";
        bool kept = home.read(".vrondel.cfg") == "music no\n";
        bool tidy = names_in(home.path()) == std::set<std::string>{".vrondel.cfg"};
        std::_Exit(warned && kept && tidy ? 0 : 1);
    };
    EXPECT_EXIT(save_under_no_space(), testing::ExitedWithCode(0), "");
}

TEST_F(SettingsFile, LinkedFileIsReadAndWrittenThroughItsLink)
{
    struct LinkCase {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // link name, its target
        const char* file;  // the file the chain ends at, relative to home
    };
    const LinkCase cases[] = {
        {"relative link", {{".vrondel.cfg", "dotfiles/vrondel.cfg"}}, "dotfiles/vrondel.cfg"},
        {"absolute link", {{".vrondel.cfg", "@/dotfiles/vrondel.cfg"}}, "dotfiles/vrondel.cfg"},
        {"chain of links",
         {{".vrondel.cfg", "dotfiles/link"}, {"dotfiles/link", "../store/vrondel.cfg"}},
         "store/vrondel.cfg"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        setenv("HOME", dir.path().c_str(), 1);
        fs::create_directory(dir.file("dotfiles"));
        fs::create_directory(dir.file("store"));
        dir.write(c.file, "music no\n");
        chmod(dir.file(c.file).c_str(), 0640);
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target[0] == '@' ? dir.path() + (target + 1) : target, dir.file(name));

        music_enabled = true;
        testing::internal::CaptureStdout();
        load_settings();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(music_enabled);

        music_enabled = true;
        save_settings();
        EXPECT_EQ(dir.read(c.file), "music yes\n");
        EXPECT_EQ(fs::status(dir.file(c.file)).permissions(), fs::perms(0640));
        for (const auto& link : c.links)
            EXPECT_TRUE(fs::is_symlink(dir.file(link.first))) << link.first;
        EXPECT_EQ(names_in(dir.file("dotfiles")).size() + names_in(dir.file("store")).size(), c.links.size());
    }
}

TEST_F(SettingsFile, DanglingLinkGetsItsTargetCreated)
{
    fs::create_symlink("vrondel.cfg", home.file(".vrondel.cfg"));
    music_enabled = false;
    save_settings();
    EXPECT_TRUE(fs::is_symlink(home.file(".vrondel.cfg")));
    EXPECT_EQ(home.read("vrondel.cfg"), "music no\n");
}

TEST_F(SettingsFile, PlantedLinksBesideTheFileAreNotWrittenThrough)
{
    home.write("victim", "precious\n");
    home.write(".vrondel.cfg", "music yes\n");
    for (const char* planted : {".vrondel.cfg.tmp", ".vrondel.cfg~", ".vrondel.cfg.new"})
        fs::create_symlink(home.file("victim"), home.file(planted));
    music_enabled = false;
    save_settings();
    EXPECT_EQ(home.read("victim"), "precious\n");
    EXPECT_FALSE(fs::is_symlink(home.file(".vrondel.cfg")));
    EXPECT_EQ(home.read(".vrondel.cfg"), "music no\n");
    EXPECT_EQ(names_in(home.path()), (std::set<std::string>{"victim", ".vrondel.cfg", ".vrondel.cfg.tmp",
                                                            ".vrondel.cfg~", ".vrondel.cfg.new"}));
}

TEST_F(SettingsFile, AnythingButASmallRegularFileIsNotRead)
{
    // each puts something in the settings file's place; the first line a
    // reader could take from it turns the music off
    struct HomeCase {
        const char* what;
        void (*make)(const std::string& path);
    };
    const HomeCase cases[] = {
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
        {"a link to a device", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }},
        {"a file over 64 KiB",
         [](const std::string& path) {
             std::ofstream(path) << "music no\n" << std::string(64 * 1024, '#') << "\nmusic no\n";
         }},
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        setenv("HOME", dir.path().c_str(), 1);
        std::string path = dir.file(".vrondel.cfg");
        c.make(path);
        // in a child with an alarm, so that a reader stuck on the FIFO fails
        // the test instead of hanging it
        auto load_in_time = [] {
            alarm(PATIENCE);
            music_enabled = true;
            load_settings();
            std::_Exit(music_enabled ? 0 : 1);
        };
        EXPECT_EXIT(load_in_time(), testing::ExitedWithCode(0),
                    "^WARNING: Settings file " + path + " is [^\n]*, using the defaults\n$");
    }
}

TEST_F(SettingsFile, AnythingButASmallRegularFileIsNotReplaced)
{
    // Each puts something in the settings file's place, directly or at the
    // end of a link, and returns the path of that thing ("" when it cannot be
    // made here). A save must warn and leave it as it was.
    struct SaveCase {
        const char* what;
        std::string (*make)(const TempDir& dir);
    };
    const SaveCase cases[] = {
        {"a FIFO",
         [](const TempDir& dir) {
             mkfifo(dir.file(".vrondel.cfg").c_str(), 0600);
             return dir.file(".vrondel.cfg");
         }},
        {"a link to a FIFO",
         [](const TempDir& dir) {
             mkfifo(dir.file("fifo").c_str(), 0600);
             fs::create_symlink("fifo", dir.file(".vrondel.cfg"));
             return dir.file("fifo");
         }},
        {"a link to a device",
         [](const TempDir& dir) -> std::string {
             // A null device of the test's own where it may make one. Otherwise
             // the system's, but only where it could not be replaced anyway: a
             // save that went wrong must not take /dev/null from the machine.
             std::string node = dir.file("null");
             if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 if (access("/dev", W_OK) == 0)
                     return "";
                 node = "/dev/null";
             }
             fs::create_symlink(node, dir.file(".vrondel.cfg"));
             return node;
         }},
        {"a directory",
         [](const TempDir& dir) {
             fs::create_directory(dir.file(".vrondel.cfg"));
             return dir.file(".vrondel.cfg");
         }},
        {"a file over 64 KiB",
         [](const TempDir& dir) {
             dir.write(".vrondel.cfg", "music yes\n" + std::string(64 * 1024, '#'));
             return dir.file(".vrondel.cfg");
         }},
    };
    // what a save must not change about the thing in the file's place
    auto describe = [](const std::string& path) {
        struct stat info = {};
        lstat(path.c_str(), &info);
        return std::make_tuple(info.st_mode, info.st_rdev, info.st_size, info.st_ino);
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        setenv("HOME", dir.path().c_str(), 1);
        std::string thing = c.make(dir);
        if (thing.empty())
            continue;
        auto before = describe(thing);
        std::set<std::string> names = names_in(dir.path());

        music_enabled = false;
        testing::internal::CaptureStderr();
        save_settings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "WARNING: Unable to save settings to " + dir.file(".vrondel.cfg") + "\n");
        EXPECT_EQ(describe(thing), before);
        EXPECT_EQ(names_in(dir.path()), names);
        struct stat null_device = {};
        EXPECT_TRUE(stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode));
    }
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
