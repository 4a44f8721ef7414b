// fixtures.cpp: scratch directories, scoped working directory and HOME, MP3 files
#include "fixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Changes what a test needs from the system and undoes it when the guarding object ends: a scratch
// directory, the working directory, HOME. The last two belong to the whole process, so nested
// guards have to end in reverse order, as locals do, for each to put back the value it found.
// Separately, sine_tone computes samples and write_mp3 passes them to the lame command through a
// temporary WAV file.
TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/zindrel-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a scratch directory under /tmp");
    m_path = pattern;
}

TempDir::~TempDir() { std::filesystem::remove_all(m_path); }

void TempDir::write(const std::string& name, const std::string& content) const
{
    std::ofstream(file(name), std::ios::binary) << content;
}

std::string TempDir::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

WorkingDir::WorkingDir(const std::string& path)
{
    // With a null buffer getcwd allocates one of the right size, which then has to go to free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        throw std::runtime_error("cannot read the working directory");
    m_previous = cwd;
    free(cwd);
    if (chdir(path.c_str()) != 0)
        throw std::runtime_error("cannot enter " + path);
}

WorkingDir::~WorkingDir()
{
    if (chdir(m_previous.c_str()) != 0)
        std::abort();  // every later test would run in the wrong place
}

HomeDir::HomeDir(const std::string& path)
{
    const char* home = getenv("HOME");
    m_had_home = home != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv; m_had_home keeps an
    // unset HOME apart from an empty one.
    m_previous = home ? home : "";
    setenv("HOME", path.c_str(), 1);
}

HomeDir::~HomeDir()
{
    if (m_had_home)
        setenv("HOME", m_previous.c_str(), 1);
    else
        unsetenv("HOME");
}

std::vector<short> sine_tone(float hz, int frames, int channels, short amplitude)
{
    std::vector<short> samples;
    samples.reserve(size_t(frames) * channels);
    for (int i = 0; i < frames; i++) {
        short v = short(amplitude * std::sin(2 * M_PI * hz * i / 44100.0));
        samples.insert(samples.end(), size_t(channels), v);
    }
    return samples;
}

namespace {

void write_wav(const std::string& path, const std::vector<short>& samples, int channels, int rate)
{
    uint32_t bytes = uint32_t(samples.size() * sizeof(short));
    uint16_t block = uint16_t(channels * sizeof(short));
    // riff counts what follows the first 8 bytes: 36 of header, then the samples. 100 stereo
    // frames are 400 bytes, giving 436.
    uint32_t riff = 36 + bytes, fmt_size = 16, sample_rate = uint32_t(rate), byte_rate = sample_rate * block;
    uint16_t pcm_format = 1, ch = uint16_t(channels), bits = 16;
    std::ofstream out(path, std::ios::binary);
    auto put = [&out](const void* p, size_t n) { out.write(static_cast<const char*>(p), std::streamsize(n)); };
    put("RIFF", 4), put(&riff, 4), put("WAVEfmt ", 8), put(&fmt_size, 4), put(&pcm_format, 2);
    put(&ch, 2), put(&sample_rate, 4), put(&byte_rate, 4), put(&block, 2), put(&bits, 2);
    put("data", 4), put(&bytes, 4), put(samples.data(), bytes);
}

}  // namespace

bool write_mp3(const std::string& path, const std::vector<short>& samples, int channels, int rate,
               const std::string& options)
{
    std::string wav = path + ".wav";
    write_wav(wav, samples, channels, rate);
    // The paths are quoted to stay single arguments; options is left bare for the shell to split.
    std::string command = "lame --quiet " + options + " '" + wav + "' '" + path + "' >/dev/null 2>&1";
    bool made = system(command.c_str()) == 0;
    std::filesystem::remove(wav);
    return made;
}
