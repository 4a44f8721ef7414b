// pictures.cpp: PNG and JPEG writers for test fixtures
#include "pictures.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

// after <cstdio>: jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
#include <png.h>

// Builds pixel buffers from a paint callback and encodes them with libpng or libjpeg. The writers
// find each row by its offset in the buffer, with no padding between rows, so the buffer's size
// has to match the dimensions passed with it.
Pixels make_pixels(int width, int height, int components,
                   const std::function<void(int, int, unsigned char*)>& paint)
{
    Pixels pixels(size_t(width) * height * components);
    // At width 4 with 3 components, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            paint(x, y, &pixels[(size_t(y) * width + x) * components]);
    return pixels;
}

void write_png(const std::string& path, int width, int height, int color_type, int bit_depth,
               const Pixels& pixels)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a fatal error by jumping back here, where setjmp then returns non-zero. png,
    // info and file are set before this point and left alone by the encoding below, so the cleanup
    // can still use them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 0, 0}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    // Taken from the buffer so that depths under 8 bits work: 4 rows of ten 1-bit pixels are 8
    // bytes, 2 a row.
    size_t stride = pixels.size() / height;
    for (int y = 0; y < height; y++)
        png_write_row(png, &pixels[y * stride]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

void write_jpeg(const std::string& path, int width, int height, int components, const Pixels& pixels,
                JpegScan scan, int quality)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // Set before jpeg_create_compress, which can already report errors through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Chooses its defaults by in_color_space and resets quality and scan script, so it goes
    // between them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (scan == JpegScan::progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&pixels[size_t(cinfo.next_scanline) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(file);
}
