// temp_dir.h: a scratch directory for one test, removed afterwards
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Gives a test its own directory and resolves bare names inside it. Both write and read go through
// file() and binary streams, so bytes come back as they were written, and reading a name that does
// not exist yields an empty string.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/zindrel-test-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};
