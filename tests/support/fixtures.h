// fixtures.h: what the tests and benchmarks make for themselves: a scratch
// directory, the working directory or HOME pointed at one for a scope, and
// MP3 files encoded by lame from samples they compute
#pragma once

#include <string>
#include <vector>

// A new directory under /tmp, removed with all it holds when this ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};

// The working directory, as the data directory is for the game (loaders open
// names relative to it), for the life of this object.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& path);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::string m_previous;
};

// HOME, where the settings file lives, for the life of this object; restored
// after, unset again if it was unset.
class HomeDir {
public:
    explicit HomeDir(const std::string& path);
    ~HomeDir();
    HomeDir(const HomeDir&) = delete;
    HomeDir& operator=(const HomeDir&) = delete;

private:
    bool m_had_home;
    std::string m_previous;
};

// `frames` sample frames of a sine at `hz` over 44 100 frames a second, the
// same in each of `channels` channels, interleaved
std::vector<short> sine_tone(float hz, int frames, int channels, short amplitude);

// 16-bit samples, channels interleaved, at `rate` frames a second, encoded by
// lame into the MP3 file `path` with lame's `options` (bit rate, resampling,
// ...). False when lame is missing or fails.
bool write_mp3(const std::string& path, const std::vector<short>& samples, int channels, int rate,
               const std::string& options = "");
