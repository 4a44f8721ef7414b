// test_textures.cpp: picture decoding and mipmapped textures, from PNG and JPEG
// files the tests write themselves, checked by reading GL state and pixels back
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <sys/resource.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "fixtures/gl_fixtures.h"
#include "render/gl.h"

namespace {

using Textures = InTempDir;
using TexturesDeathTest = InTempDir;

// The value belongs to whatever texture is bound to GL_TEXTURE_2D at the time, so callers need the
// texture under test bound first.
int tex_parameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A file that can not be opened gives an empty string rather than an error, because the stream
// iterators then start at their end.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file that already exists. The stream is a temporary, so it is flushed and closed by
// the end of the statement and the next line can read the bytes back.
void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// distinct values everywhere, so that a skewed row or swapped channel shows
Pixels pattern(int width, int height, int components)
{
    // The sum keeps only its low byte: pixel (1, 1) of three components gets 138, 197 and 0, the
    // last being 256 wrapped round. Larger pictures therefore repeat values, but neighbouring
    // pixels and channels still differ.
    return make_pixels(width, height, components, [components](int x, int y, unsigned char* p) {
        for (int c = 0; c < components; c++)
            p[c] = static_cast<unsigned char>(x * 37 + y * 101 + c * 59);
    });
}

// the message of the runtime_error that loading path throws, or "" if none
std::string load_error(const std::string& path)
{
    Bitmap bitmap;
    // Only runtime_error is turned into a string. Any other exception, such as bad_alloc, passes
    // through and fails the calling test.
    try {
        load_image_file(&bitmap, path.c_str());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The bound texture over (0, 0)-(size, size) on a black screen, in white,
// blended, texture row 0 at the top edge.
void draw_bound_texture(float size)
{
    Vertex quad[6] = {};
    // Two triangles that share the diagonal from (0, 1) to (1, 0). The same corner serves as
    // position, once scaled by size, and as texture coordinate, so size alone decides how far the
    // picture is shrunk or enlarged.
    const float corners[6][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 6; i++) {
        quad[i].pos = vec3(corners[i][0] * size, corners[i][1] * size, 0);
        quad[i].texcoord = vec2(corners[i][0], corners[i][1]);
    }
    // A named local, so it lives until after the draw at the end of the function.
    GLState state;
    state.enable(GL_TEXTURE_2D);
    state.enable(GL_BLEND);
    // On a black screen the result is source colour times alpha. An alpha texel of 200 under white
    // vertices shows as grey 200, while an RGB texture has alpha 1 and shows its own colours.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_array(GL_TRIANGLES, quad, 6);
}

}  // namespace

TEST(RoundPower2, SmallestPowerOfTwoNotBelow)
{
    // Anything up to 1, negatives included, gives 1; an exact power stays as it is, and one more
    // than a power goes to the next.
    const int cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {400, 512}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(round_power2(c[0]), c[1]) << "n = " << c[0];
}

TEST_F(Textures, PngColourTypesDecodeAsTheyAre)
{
    struct Case {
        int color_type;
        int components;
    };
    const Case cases[] = {{PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_RGB_ALPHA, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        // Every pass writes the same name again, so the expected sizes and bytes also show that
        // load_image_file reads the file as it is now.
        std::string path = dir.file("picture.png");
        Pixels pixels = pattern(5, 3, c.components);  // odd width: rows are not 4-byte multiples
        write_png(path, 5, 3, c.color_type, 8, pixels);
        // Started after write_png and ended by GetCapturedStdout, so the comparison covers what is
        // printed between the two, to the last newline.
        testing::internal::CaptureStdout();
        Bitmap bitmap;
        load_image_file(&bitmap, path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "loading " + path + "\n  5 x 3 x " + std::to_string(c.components) + "\n");
        EXPECT_EQ(bitmap.width, 5);
        EXPECT_EQ(bitmap.height, 3);
        EXPECT_EQ(bitmap.components, c.components);
        // PNG is lossless, so the bytes must match exactly. With three components that is 45
        // tightly packed bytes; rows padded to 16 would make 48.
        EXPECT_EQ(bitmap.data, pixels);
    }
}

TEST_F(Textures, JpegDecodesGreyAndColour)
{
    const int components[] = {1, 3};
    for (int n : components) {
        SCOPED_TRACE(n);
        std::string path = dir.file("picture.jpg");
        // The step from 200 to 40 lies in the middle of an 8-row JPEG block, where lossy coding
        // can shift the values a little; hence the tolerance of 4 below instead of equality.
        write_jpeg(path, 16, 8, n, make_pixels(16, 8, n, [n](int, int y, unsigned char* p) {
                       for (int c = 0; c < n; c++)
                           p[c] = y < 4 ? 200 : 40;
                   }));
        Bitmap bitmap;
        load_image_file(&bitmap, path.c_str());
        // Assertions that stop the test, since the checks after them index into data and would
        // read out of range if it were empty.
        ASSERT_EQ(bitmap.width, 16);
        ASSERT_EQ(bitmap.height, 8);
        ASSERT_EQ(bitmap.components, n);
        ASSERT_EQ(bitmap.data.size(), size_t(16 * 8 * n));
        EXPECT_NEAR(bitmap.data[0], 200, 4);                      // top row first
        EXPECT_NEAR(bitmap.data[bitmap.data.size() - 1], 40, 4);  // bottom row last
    }
}

TEST_F(Textures, DecoderIsChosenByTheNameFromItsFirstDot)
{
    Pixels grey = pattern(4, 4, 1);
    std::string png = dir.file("real.png"), jpeg = dir.file("real.jpg");
    write_png(png, 4, 4, PNG_COLOR_TYPE_GRAY, 8, grey);
    write_jpeg(jpeg, 4, 4, 1, grey);
    // a picture handed to the other decoder fails, so each name shows which one it got
    struct Case {
        const char* name;
        bool png_bytes;
        const char* error;
    };
    // Only a rest of exactly ".png" selects the PNG decoder. "twice.png.jpg" has the rest
    // ".png.jpg", "shout.PNG" differs in case and "noise" has no dot, so all three go to the JPEG
    // decoder. The two misnamed files hold the other format's bytes and must fail.
    const Case cases[] = {
        {"digits.png", true, nullptr},
        {"wood.jpg", false, nullptr},
        {"noise", false, nullptr},
        {"shout.PNG", false, nullptr},
        {"twice.png.jpg", false, nullptr},
        {"misnamed.jpg", true, "Damaged JPEG: "},
        {"misnamed.png", false, "not a PNG: "},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        write_bytes(path, file_bytes(c.png_bytes ? png : jpeg));
        EXPECT_EQ(load_error(path), c.error ? c.error + path : "") << c.name;
    }
}

TEST_F(Textures, BadPicturesThrowNamingTheFileAndCloseIt)
{
    std::string good = dir.file("good.png");
    write_png(good, 64, 64, PNG_COLOR_TYPE_RGB, 8, pattern(64, 64, 3));
    std::string bytes = file_bytes(good);
    size_t idat = bytes.find("IDAT");
    // The offsets below are added to idat; with npos they would wrap round and damage or cut the
    // wrong place.
    ASSERT_NE(idat, std::string::npos);
    std::string corrupt_pixels = bytes;
    // The chunk's data begins 4 bytes after the start of its name, so this is 36 bytes into the
    // compressed pixels. XOR with a nonzero mask changes the byte whatever it held.
    corrupt_pixels[idat + 40] ^= 0x55;

    // These four are complete pictures of kinds the loader refuses, so the buffers must have the
    // right size: 4 x 4 x 1 = 16 bytes for the palette, 4 x 4 x 2 = 32 with alpha, 4 x 4 x 3 x 2 =
    // 96 at 16 bits, and 8 x 4 / 2 = 16 at 4 bits.
    write_png(dir.file("palette.png"), 4, 4, PNG_COLOR_TYPE_PALETTE, 8, Pixels(16, 1));
    write_png(dir.file("grey_alpha.png"), 4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Pixels(32, 9));
    write_png(dir.file("deep.png"), 4, 4, PNG_COLOR_TYPE_RGB, 16, Pixels(96, 9));
    write_png(dir.file("shallow.png"), 8, 4, PNG_COLOR_TYPE_GRAY, 4, Pixels(16, 9));
    write_bytes(dir.file("text.png"), "this is no picture at all");
    write_bytes(dir.file("empty.png"), "");
    // The signature takes 8 bytes and the header chunk's length and name another 8, so 20 bytes
    // end after the width, before the height.
    write_bytes(dir.file("cut_header.png"), bytes.substr(0, 20));
    write_bytes(dir.file("cut_pixels.png"), bytes.substr(0, idat + 100));
    write_bytes(dir.file("corrupt_pixels.png"), corrupt_pixels);
    write_bytes(dir.file("text.jpg"), "this is no picture at all");
    write_jpeg(dir.file("whole.jpg"), 32, 32, 3, pattern(32, 32, 3));
    write_bytes(dir.file("cut_header.jpg"), file_bytes(dir.file("whole.jpg")).substr(0, 120));

    const char* cases[][2] = {
        {"missing.png", "Can not open: "},
        {"missing.jpg", "Can not open: "},
        {"palette.png", "invalid color type: "},
        {"grey_alpha.png", "invalid color type: "},
        {"deep.png", "invalid bit depth: "},
        {"shallow.png", "invalid bit depth: "},
        {"text.png", "not a PNG: "},
        {"empty.png", "not a PNG: "},
        {"cut_header.png", "Damaged PNG: "},
        {"cut_pixels.png", "Damaged PNG: "},
        {"corrupt_pixels.png", "Damaged PNG: "},
        {"text.jpg", "Damaged JPEG: "},
        {"cut_header.jpg", "Damaged JPEG: "},
    };
    // Counted after the pictures are written, so that only the loads can change it. The one
    // baseline serves every case, so a file left open also fails the cases after it.
    int files_before = open_files();
    for (const auto& c : cases) {
        std::string path = dir.file(c[0]);
        EXPECT_EQ(load_error(path), c[1] + path);
        EXPECT_EQ(open_files(), files_before) << c[0] << " left open";
    }
}

TEST_F(Textures, PicturesLongerThanTheBoundFailBeforeTheirPixelsAreRead)
{
    // The longest side allowed is 4096. One picture exceeds it in width and one in height, so both
    // sides are tested. The 4097 sides are not powers of two either, yet check_texture must report
    // the size, which fixes the order of its checks.
    write_png(dir.file("side_4096.png"), 4096, 1, PNG_COLOR_TYPE_GRAY, 8, Pixels(4096, 7));
    write_png(dir.file("wide_4097.png"), 4097, 1, PNG_COLOR_TYPE_GRAY, 8, Pixels(4097, 7));
    write_jpeg(dir.file("tall_4097.jpg"), 8, 4097, 1, Pixels(8 * 4097, 7));
    const struct {
        const char* name;
        const char* error;  // null when it loads
    } cases[] = {
        {"side_4096.png", nullptr},
        {"wide_4097.png", "Picture too large: "},
        {"tall_4097.jpg", "Picture too large: "},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        EXPECT_EQ(load_error(path), c.error ? c.error + path : "") << c.name;
        std::string checked;
        testing::internal::CaptureStdout();
        try {
            check_texture(path.c_str());
        } catch (const std::runtime_error& e) {
            checked = e.what();
        }
        // Outside the try, so the capture ends whether or not check_texture throws. The text
        // itself is not needed here.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(checked, c.error ? c.error + path : "") << c.name;
    }
}

// Googletest runs suites whose names end in DeathTest before the others, which is why this test
// uses its own name for the same fixture.
TEST_F(TexturesDeathTest, ProgressivePictureClaimingAHugeSideIsRefusedBeforeItsScansAreRead)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    // a 16 x 16 progressive picture whose frame header claims 32768 x 32768
    std::string path = dir.file("huge.jpg");
    write_jpeg(path, 16, 16, 1, pattern(16, 16, 1), JpegScan::progressive);
    std::string bytes = file_bytes(path);
    // FF C2 marks a progressive frame header. With 2 bytes of marker, 2 of length and 1 of
    // precision, the sides begin at frame + 5; they are stored high byte first, so 80 00 reads as
    // 32768.
    size_t frame = bytes.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    // after the marker: length (2 bytes), precision (1), height (2), width (2)
    bytes.replace(frame + 5, 4, "\x80\x00\x80\x00", 4);
    std::ofstream(path, std::ios::binary) << bytes;

    // Starting to decode it takes 2 GiB of coefficients at once; the child may
    // grow by far less, so only a refusal from the header alone passes.
    auto load_in_little_memory = [&path] {
        // Stays 0 when the file can not be opened or read, which the check before setrlimit takes
        // as a failed setup.
        long pages = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            fclose(statm);
        }
        // The first number in statm is the process's virtual size in pages, the same quantity that
        // RLIMIT_AS limits. The child gets that plus 256 MiB, while 32768 x 32768 coefficients of
        // 2 bytes need 2 GiB.
        rlim_t room = rlim_t(pages) * sysconf(_SC_PAGESIZE) + 256 * 1024 * 1024;
        rlimit limit = {room, room};
        // Status 2 tells a limit that could not be set from a wrong answer, which exits with 1.
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        std::string error = load_error(path);
        // EXPECT_EXIT matches its pattern against the child's standard error, so the message has
        // to be printed there.
        fprintf(stderr, "%s\n", error.c_str());
        // _Exit runs no destructors or exit handlers, so the child does not carry out cleanup that
        // belongs to the parent.
        std::_Exit(error == "Picture too large: " + path ? 0 : 1);
    };
    // The statement runs in a child process, so the lowered limit never reaches the tests that
    // follow.
    EXPECT_EXIT(load_in_little_memory(), testing::ExitedWithCode(0), "Picture too large");
}

TEST_F(Textures, GreyPictureBecomesAMipmappedAlphaTexture)
{
    std::string path = dir.file("coverage.png");
    write_png(path, 256, 32, PNG_COLOR_TYPE_GRAY, 8, Pixels(256 * 32, 200));
    GLuint texture = load_texture(path.c_str());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    // Drawn at an eighth of its width the minified picture samples the mipmaps:
    // without all of them the texture is incomplete and the quad shows plain
    // white; as alpha, the grey level is the coverage of white over black.
    begin_hud(0, 0, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // 256 texels over 32 pixels is 8 texels a pixel, which samples level 3. The height is drawn
    // one to one; the larger ratio picks the level.
    draw_bound_texture(32);
    EXPECT_TRUE(near_color(pixel_at(16, 16), {200, 200, 200}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Textures, EachMipmapLevelIsTheMeanOfTheOneAbove)
{
    // 8 x 8 of 2 x 2 tiles: each tile has one value per channel, so level 1 is
    // a 4 x 4 of tile means and every smaller level keeps them. The channels'
    // sums are 510, 511 and 509: means of 127.5, 127.75 and 127.25, rounded to
    // the nearest with halves up.
    const unsigned char tile[4][3] = {{255, 255, 254}, {0, 0, 255}, {0, 255, 0}, {255, 1, 0}};
    Pixels pixels = make_pixels(8, 8, 3, [&](int x, int y, unsigned char* p) {
        // The entry depends on the position within the tile: texel (5, 2) takes entry 1 and texel
        // (4, 3) takes entry 2.
        const unsigned char* t = tile[(x % 2) + 2 * (y % 2)];
        for (int c = 0; c < 3; c++)
            p[c] = t[c];
    });
    std::string path = dir.file("tiles.png");
    write_png(path, 8, 8, PNG_COLOR_TYPE_RGB, 8, pixels);
    GLuint texture = load_texture(path.c_str());
    struct Case {
        float size;  // pixels on screen: 8 / size is the level sampled
        int x, y;
    };
    // The level is the base-2 logarithm of 8 / size: 4 pixels sample level 1, 2 pixels level 2 and
    // 1 pixel level 3, the last.
    const Case cases[] = {{4, 1, 1}, {2, 1, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        begin_hud(0, 0, 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        draw_bound_texture(c.size);
        // No tolerance: right and wrong rounding differ by one, and a tolerance of even 1 would
        // hide it.
        EXPECT_TRUE(near_color(pixel_at(c.x, c.y), {128, 128, 127}, 0));
    }
    // a side already down to one texel: a 4 x 1 strip of 0 and 255 pairs
    const unsigned char strip[] = {0, 255, 0, 255};
    std::string thin = dir.file("strip.png");
    // With a height of 1 only pairs along the row are averaged: 0 and 255 give 127.5, rounded to
    // 128, so level 1 is 128, 128 and level 2 a single 128. Drawn one pixel wide, the strip
    // samples level 2.
    write_png(thin, 4, 1, PNG_COLOR_TYPE_GRAY, 8, Pixels(strip, strip + 4));
    load_texture(thin.c_str());
    begin_hud(0, 0, 0);
    draw_bound_texture(1);
    EXPECT_TRUE(near_color(pixel_at(0, 0), {128, 128, 128}, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Textures, AFileNamedTwiceIsDecodedOnce)
{
    std::string path = dir.file("shared.png");
    write_png(path, 4, 4, PNG_COLOR_TYPE_RGB, 8, pattern(4, 4, 3));
    testing::internal::CaptureStdout();
    GLuint first = load_texture(path.c_str());
    // damaged after the first load: a second decode would throw
    write_bytes(path, "this is no picture at all");
    // Unbound so that the binding checked below can only come from the second load_texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint second = load_texture(path.c_str());
    std::string lines = "loading " + path + "\n  4 x 4 x 3\n";
    // The lines appear for both calls, although the second one does not decode the file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines + lines);
    EXPECT_EQ(second, first);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), first);

    // the same relative name in another directory is another file
    write_png("relative.png", 2, 2, PNG_COLOR_TYPE_RGB, 8, pattern(2, 2, 3));
    GLuint here = load_texture("relative.png");
    EXPECT_EQ(load_texture("relative.png"), here);
    TempDir other;
    // If this failed, the next write would land on the first relative.png and the comparison would
    // mean nothing.
    ASSERT_EQ(chdir(other.path().c_str()), 0);
    write_png("relative.png", 2, 2, PNG_COLOR_TYPE_RGB, 8, pattern(2, 2, 3));
    // Name and pixels are the same as before, so neither can be what identifies a texture; the
    // directory has to count.
    EXPECT_NE(load_texture("relative.png"), here);
    // The working directory belongs to the whole process, so it is put back before the fixture is
    // torn down.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST_F(Textures, CheckingATextureReadsOnlyItsHeader)
{
    std::string good = dir.file("good.png");
    write_png(good, 64, 64, PNG_COLOR_TYPE_RGB, 8, pattern(64, 64, 3));
    std::string bytes = file_bytes(good);
    write_bytes(dir.file("cut_pixels.png"), bytes.substr(0, bytes.find("IDAT") + 100));
    write_jpeg(dir.file("whole.jpg"), 32, 16, 1, pattern(32, 16, 1));
    // The cut has to fall after the frame header, from which the size is read, but before the end
    // of the picture.
    write_bytes(dir.file("cut_pixels.jpg"), file_bytes(dir.file("whole.jpg")).substr(0, 400));
    write_png(dir.file("wide.png"), 100, 64, PNG_COLOR_TYPE_RGB, 8, pattern(100, 64, 3));
    write_png(dir.file("palette.png"), 4, 4, PNG_COLOR_TYPE_PALETTE, 8, Pixels(16, 1));
    write_bytes(dir.file("text.jpg"), "this is no picture at all");

    struct Case {
        const char* name;
        const char* lines;  // printed after "loading " + path; null when nothing is
        const char* error;  // null when it passes
    };
    // The output shows how far each check got: nothing if the file does not open, a bare newline
    // if the header is refused, and the size before a side that is not a power of two is reported.
    const Case cases[] = {
        {"good.png", "\n  64 x 64 x 3\n", nullptr},
        {"cut_pixels.png", "\n  64 x 64 x 3\n", nullptr},  // loading it would fail
        {"cut_pixels.jpg", "\n  32 x 16 x 1\n", nullptr},
        {"wide.png", "\n  100 x 64 x 3\n", "Non power-of-two texture: "},
        {"palette.png", "\n", "invalid color type: "},
        {"text.jpg", "\n", "Damaged JPEG: "},
        {"missing.jpg", nullptr, "Can not open: "},
    };
    GLint bound_before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_before);
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        std::string error;
        testing::internal::CaptureStdout();
        try {
            check_texture(path.c_str());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, c.lines ? "loading " + path + c.lines : "") << c.name;
        EXPECT_EQ(error, c.error ? c.error + path : "") << c.name;
    }
    // The same file passed check_texture above. The binding is read after this throw, so a failed
    // load must leave it alone as well.
    EXPECT_THROW(load_texture(dir.file("cut_pixels.png").c_str()), std::runtime_error);
    GLint bound_after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_after);
    EXPECT_EQ(bound_after, bound_before);
}

TEST_F(Textures, FirstRowAtTheTopAndTightRowsUploadIntact)
{
    // 2 x 2 RGB: 6-byte rows, which GL's default unpacking would skew
    const unsigned char corners[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::string path = dir.file("corners.png");
    // The rows start at bytes 0 and 6; with GL's default alignment of 4 the second would be read
    // from byte 8.
    write_png(path, 2, 2, PNG_COLOR_TYPE_RGB, 8, Pixels(corners, corners + sizeof(corners)));
    load_texture(path.c_str());
    begin_hud(0, 0, 0);
    // Each texel covers 100 pixels, so pixels 50 and 150 lie at texel centres, where linear
    // filtering mixes in next to nothing of the neighbours.
    draw_bound_texture(200);
    // texel centres fall a quarter in from each edge
    EXPECT_TRUE(near_color(pixel_at(50, 50), {255, 0, 0}));
    EXPECT_TRUE(near_color(pixel_at(150, 50), {0, 255, 0}));
    EXPECT_TRUE(near_color(pixel_at(50, 150), {0, 0, 255}));
    EXPECT_TRUE(near_color(pixel_at(150, 150), {255, 255, 255}));
}

TEST_F(Textures, NonPowerOfTwoFailsAfterDecoding)
{
    std::string path = dir.file("wide.png");
    write_png(path, 100, 64, PNG_COLOR_TYPE_RGB, 8, pattern(100, 64, 3));
    testing::internal::CaptureStdout();
    try {
        load_texture(path.c_str());
        // Records the failure without leaving the test, so the capture is still ended below.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Non power-of-two texture: " + path);
    }
    // The size line is printed even though the load fails, so the refusal comes after the size is
    // known.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loading " + path + "\n  100 x 64 x 3\n");
    EXPECT_THROW(load_texture(dir.file("absent.jpg").c_str()), std::runtime_error);
}
