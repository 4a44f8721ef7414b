// scratch_file.h: for the fuzz targets whose reader takes a file name rather
// than bytes: each input written to a file of the process's own directory,
// made on the first call and removed, with what it holds, at exit
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace scratch {

// A plain array: exit handlers run after the destructors of statics made
// later. No dot in it: the picture reader picks its decoder from the first dot
// of the path, which must be the one of the file name.
inline char directory[] = "/tmp/zindrel_fuzz_XXXXXX";

inline void remove_directory()
{
    if (DIR* dir = opendir(directory)) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((std::string(directory) + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(directory);
}

}  // namespace scratch

// The input's bytes in the file `name` of the scratch directory; its path, or
// "" when it could not be written. The readers' progress lines on stdout are
// silenced.
inline std::string write_scratch_file(const char* name, const uint8_t* data, size_t size)
{
    static bool made = false;
    if (!made) {
        if (!mkdtemp(scratch::directory))
            return "";
        made = true;
        atexit(scratch::remove_directory);
        freopen("/dev/null", "w", stdout);
    }
    std::string path = std::string(scratch::directory) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return "";
    bool whole = fwrite(data, 1, size, file) == size;
    if (fclose(file) != 0 || !whole)
        return "";
    return path;
}
