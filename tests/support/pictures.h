// pictures.h: PNG and JPEG files the tests write themselves, from pixels they compute
#pragma once

#include <functional>
#include <string>
#include <vector>

using Pixels = std::vector<unsigned char>;

// width x height pixels of `components` bytes, each filled by paint(x, y, pixel)
Pixels make_pixels(int width, int height, int components,
                   const std::function<void(int, int, unsigned char*)>& paint);

// A PNG of any libpng colour type and depth; rows top first, tightly packed.
// A palette picture gets two entries. Throws std::runtime_error when it
// cannot be written.
void write_png(const std::string& path, int width, int height, int color_type, int bit_depth,
               const Pixels& pixels);

enum class JpegScan { baseline, progressive };

// A JPEG, grey (1 component) or RGB (3), rows top first, at the given quality
// (libjpeg's 1 to 100). Throws std::runtime_error when it cannot be written.
void write_jpeg(const std::string& path, int width, int height, int components, const Pixels& pixels,
                JpegScan scan = JpegScan::baseline, int quality = 100);
