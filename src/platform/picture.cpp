// picture.cpp: PNG and JPEG files decoded into bitmaps, with libpng and libjpeg
#include "platform/picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

// after <cstdio>: jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
#include <png.h>

namespace {

const int PNG_SIGNATURE_SIZE = 8;  // bytes

struct PngColorType {
    int color_type;  // -1 in the end record
    int components;
};

// the colour types we read, 8 bits per channel, as they come
const PngColorType PNG_COLOR_TYPES[] = {
    {PNG_COLOR_TYPE_GRAY, 1},
    {PNG_COLOR_TYPE_RGB, 3},
    {PNG_COLOR_TYPE_RGB_ALPHA, 4},
    {-1, 0},
};

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
// closes the picture file on every way out of a decoder
using PictureFile = std::unique_ptr<FILE, FileCloser>;

[[noreturn]] void picture_error(const char* what, const char* path)
{
    throw std::runtime_error(what + std::string(path));
}

PictureFile open_picture(const char* path)
{
    PictureFile file(fopen(path, "rb"));
    if (!file)
        picture_error("Can not open: ", path);
    printf("loading %s\n", path);
    return file;
}

// The longest side a picture may have. A header may claim any size: the
// decoders would zero gigabytes for it, and on a 32-bit handheld the count of
// its bytes would wrap around and the rows would run past the buffer.
const int MAX_PICTURE_SIDE = 4096;

// Record the picture's size in out and, when the pixels are wanted, size its
// data and return its row pointers, top row first, so that the decoders write
// straight into the final buffer.
std::vector<unsigned char*> size_bitmap(Bitmap* out, const char* path, int width, int height, int components,
                                        bool pixels)
{
    printf("  %d x %d x %d\n", width, height, components);
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        picture_error("Picture too large: ", path);
    out->width = width;
    out->height = height;
    out->components = components;
    std::vector<unsigned char*> rows;
    if (!pixels)
        return rows;
    size_t stride = size_t(width) * components;
    out->data.assign(stride * height, 0);
    rows.resize(height);
    for (int i = 0; i < height; i++)
        rows[i] = out->data.data() + i * stride;
    return rows;
}

int png_components(int color_type)
{
    const PngColorType* type = PNG_COLOR_TYPES;
    while (type->color_type != -1 && type->color_type != color_type)
        type++;
    return type->components;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngReader(const char* path)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png)
            info = png_create_info_struct(png);
        if (!info)
            picture_error("Can not read PNG: ", path);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
};

// libpng reports a damaged file by jumping back into the function that set the
// recovery point. The two readers below hold no C++ objects and call only C,
// so the jump skips no destructor; they return false when it happened.
bool read_png_header(const PngReader& reader, FILE* file, PngHeader* header)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_init_io(reader.png, file);
    png_set_sig_bytes(reader.png, PNG_SIGNATURE_SIZE);
    png_read_info(reader.png, reader.info);
    png_get_IHDR(reader.png, reader.info, &header->width, &header->height, &header->bit_depth,
                 &header->color_type, nullptr, nullptr, nullptr);
    return true;
}

bool read_png_rows(const PngReader& reader, unsigned char** rows)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_image(reader.png, rows);
    return true;
}

void load_png(Bitmap* out, const char* path, bool pixels)
{
    PictureFile file = open_picture(path);
    unsigned char signature[PNG_SIGNATURE_SIZE];
    if (fread(signature, 1, PNG_SIGNATURE_SIZE, file.get()) != PNG_SIGNATURE_SIZE ||
        png_sig_cmp(signature, 0, PNG_SIGNATURE_SIZE) != 0)
        picture_error("not a PNG: ", path);

    PngReader reader(path);
    PngHeader header;
    if (!read_png_header(reader, file.get(), &header))
        picture_error("Damaged PNG: ", path);
    int components = png_components(header.color_type);
    if (components == 0)
        picture_error("invalid color type: ", path);
    // nothing converts the depth, so the rows must hold one byte per channel
    if (header.bit_depth != 8)
        picture_error("invalid bit depth: ", path);
    std::vector<unsigned char*> rows = size_bitmap(out, path, header.width, header.height, components, pixels);
    if (pixels && !read_png_rows(reader, rows.data()))
        picture_error("Damaged PNG: ", path);
}

// bytes libjpeg may allocate for one picture: a progressive picture keeps
// every coefficient, 2 bytes a sample, and the largest has 4 full-size
// components; the rest is room for its working rows
const long MAX_JPEG_MEMORY = 2L * 4 * MAX_PICTURE_SIDE * MAX_PICTURE_SIDE + 16L * 1024 * 1024;

struct JpegErrorManager {
    jpeg_error_mgr standard;  // first, so that libjpeg's pointer to it points to the whole
    jmp_buf recovery;
};

// The standard manager would end the process on an error: let it print its
// message, then jump back to the decoder instead.
void jpeg_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->recovery, 1);
}

struct JpegReader {
    jpeg_decompress_struct cinfo = {};  // zeroed, so that destroying it before creation is safe
    JpegErrorManager errors;

    JpegReader()
    {
        cinfo.err = jpeg_std_error(&errors.standard);
        errors.standard.error_exit = jpeg_error_exit;
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
};

// As with libpng: these hold no C++ objects, so the error jump skips no destructor.
// Only the header is read and the output size worked out: a progressive
// picture is decoded whole as decompression starts, so its sides are checked
// before that.
bool start_jpeg(JpegReader* reader, FILE* file)
{
    if (setjmp(reader->errors.recovery))
        return false;
    jpeg_create_decompress(&reader->cinfo);
    reader->cinfo.mem->max_memory_to_use = MAX_JPEG_MEMORY;
    jpeg_stdio_src(&reader->cinfo, file);
    jpeg_read_header(&reader->cinfo, TRUE);
    jpeg_calc_output_dimensions(&reader->cinfo);
    return true;
}

bool read_jpeg_rows(JpegReader* reader, unsigned char** rows)
{
    if (setjmp(reader->errors.recovery))
        return false;
    jpeg_decompress_struct* cinfo = &reader->cinfo;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height)
        jpeg_read_scanlines(cinfo, rows + cinfo->output_scanline,
                            cinfo->output_height - cinfo->output_scanline);
    jpeg_finish_decompress(cinfo);
    return true;
}

void load_jpeg(Bitmap* out, const char* path, bool pixels)
{
    PictureFile file = open_picture(path);
    JpegReader reader;
    if (!start_jpeg(&reader, file.get()))
        picture_error("Damaged JPEG: ", path);
    const jpeg_decompress_struct& cinfo = reader.cinfo;
    std::vector<unsigned char*> rows =
        size_bitmap(out, path, cinfo.output_width, cinfo.output_height, cinfo.output_components, pixels);
    if (pixels && !read_jpeg_rows(&reader, rows.data()))
        picture_error("Damaged JPEG: ", path);
}

}  // namespace

// Decode with the decoder the name picks: from its first dot, exactly ".png"
// is a PNG, anything else a JPEG. Without the pixels only the header is read.
void read_picture(Bitmap* out, const char* path, bool pixels)
{
    const char* extension = strchr(path, '.');
    if (extension && strcmp(extension, ".png") == 0)
        load_png(out, path, pixels);
    else
        load_jpeg(out, path, pixels);
}

void load_image_file(Bitmap* out, const char* path)
{
    read_picture(out, path, true);
}

int round_power2(int n)
{
    int power = 1;
    while (power < n)
        power *= 2;
    return power;
}

