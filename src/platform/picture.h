// picture.h: picture files decoded into pixels with libpng and libjpeg: a bitmap out, no GL
#pragma once

#include <vector>

struct Bitmap {
    int width = 0;
    int height = 0;
    int components = 0;  // bytes per pixel: 1 grey, 3 RGB, 4 RGBA
    std::vector<unsigned char> data;  // top row first, tightly packed
};

// Decode a PNG (by a ".png" name) or JPEG (anything else) into out.
// Throws runtime_error naming the file when it is missing or damaged.
void load_image_file(Bitmap* out, const char* path);
// The same, from its first dot exactly ".png" being a PNG; without pixels only
// the header is read and out keeps no data. Prints the loading lines.
void read_picture(Bitmap* out, const char* path, bool pixels);
// smallest power of two >= n; 1 for n <= 1
int round_power2(int n);
