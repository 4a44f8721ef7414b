// settings.cpp: the settings file: reading, applying and replacing it safely
#include "platform/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sound.h"
#include "platform/window.h"

const Setting setting_list[] = {
    {&music_enabled, "music", "Music enabled"},
    {nullptr, nullptr, nullptr},
};

namespace {

const char* const SETTINGS_NAME = ".vrondel.cfg";
// bytes; the file the program writes is a few dozen, so anything larger is
// not ours and is not read
const size_t MAX_SETTINGS_SIZE = 64 * 1024;
// symbolic links followed to the file a save replaces, as many as the kernel follows
const int MAX_LINK_DEPTH = 40;

std::string home_directory()
{
    if (const char* home = getenv("HOME"))
        return home;
    if (const passwd* account = getpwuid(getuid()))
        return account->pw_dir;
    return ".";
}

void apply_setting_line(const char* line)
{
    char key[64] = "", value[64] = "";
    if (line[0] == '\0' || line[0] == '#')
        return;
    sscanf(line, "%63s %63s", key, value);
    for (const Setting* s = setting_list; s->flag; s++) {
        if (strcmp(s->key, key) != 0)
            continue;
        if (strcmp(value, "yes") == 0)
            *s->flag = true;
        else if (strcmp(value, "no") == 0)
            *s->flag = false;
        return;
    }
}

void warn_settings_ignored(const std::string& path, const char* why)
{
    fprintf(stderr, "WARNING: Settings file %s %s, using the defaults\n", path.c_str(), why);
}

// The settings file's bytes into text. False when it cannot be opened (said
// nothing: the defaults stay) or is not a file of ours (warned). A FIFO or a
// device must not block or feed the game for ever: it is opened without
// waiting for a writer and only a regular file is read.
bool read_settings_file(const std::string& path, std::string& text)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buf[4096];
    ssize_t n = 0;
    while (regular && text.size() <= MAX_SETTINGS_SIZE && (n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            text.append(buf, size_t(n));
    }
    close(fd);
    if (!regular)
        warn_settings_ignored(path, "is not a regular file");
    else if (text.size() > MAX_SETTINGS_SIZE)
        warn_settings_ignored(path, strf("is over %d bytes", int(MAX_SETTINGS_SIZE)).c_str());
    return regular && n >= 0 && text.size() <= MAX_SETTINGS_SIZE;
}

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save must replace: path, or the last target of the symbolic
// links it names, so that a linked settings file keeps its link. False for a
// loop of links.
bool link_target(std::string path, std::string& target)
{
    for (int depth = 0; depth < MAX_LINK_DEPTH; depth++) {
        char buf[PATH_MAX];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) {
            target = path;
            return true;
        }
        if (size_t(n) == sizeof buf)
            return false;
        std::string next(buf, size_t(n));
        path = next[0] == '/' ? next : directory_of(path) + "/" + next;
    }
    return false;
}

// Whether a save may put a new file in target's place: the files a load
// refuses are not ours to overwrite, and renaming over a device or a FIFO
// would swap a system file for a text file when run as root.
bool replaceable(const std::string& target)
{
    struct stat info;
    if (lstat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_size <= off_t(MAX_SETTINGS_SIZE);
}

// the permissions the replaced file had, or those a new file gets
mode_t settings_mode(const std::string& target)
{
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // a write that takes nothing would take nothing again: give up, not spin
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0)
            done += size_t(n);
    }
    return true;
}

// Write text beside target and rename it over: a crash or a full disk half way
// leaves the previous settings, never an empty file. The temporary file gets a
// fresh name and is created exclusively, so a file or link planted in the
// directory is never written through.
bool replace_file(const std::string& target, const std::string& text)
{
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    bool written = fchmod(fd, settings_mode(target)) == 0 && write_all(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0)
        written = false;
    if (written && rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

std::string get_settings_file()
{
    return strf("%s/%s", home_directory().c_str(), SETTINGS_NAME);
}

void apply_settings_text(const std::string& text)
{
    size_t offset = 0;
    for (;;) {
        size_t end = text.find('\n', offset);
        apply_setting_line(text.substr(offset, end - offset).c_str());
        if (end == std::string::npos)
            break;
        offset = end + 1;
    }
}

void load_settings()
{
    std::string path = get_settings_file();
    printf("load_settings()\n");
    printf("  settings file: %s\n", path.c_str());
    std::string text;
    if (read_settings_file(path, text))
        apply_settings_text(text);
}

void save_settings()
{
    std::string path = get_settings_file();
    std::string text;
    for (const Setting* s = setting_list; s->flag; s++)
        text += strf("%s %s\n", s->key, *s->flag ? "yes" : "no");
    std::string target;
    if (!link_target(path, target) || !replaceable(target) || !replace_file(target, text))
        fprintf(stderr, "WARNING: Unable to save settings to %s\n", path.c_str());
}

void set_setting(const Setting* setting, bool value)
{
    *setting->flag = value;
    if (setting->flag == &music_enabled && !value)
        play_music(nullptr);
}
