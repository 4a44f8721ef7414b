// test_images.cpp: screen images, text labels and the digit read-out, drawn in
// pixel coordinates and read back from the screen
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <SDL/SDL_ttf.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/hud.h"

namespace {

using Images = InTempDir;
using ImagesDeathTest = InTempDir;

const char* const DEBIAN_VERA = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const int FONT_SIZE = 12;  // points, as the game opens it

bool enabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

int tex_parameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// the game's font from its data directory, or Debian's copy of it before data/ exists
class Labels : public testing::Test {
protected:
    TTF_Font* vera = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(TTF_Init(), 0);
        const char* source = getenv("ZINDREL_SOURCE");
        std::string shipped = source ? std::string(source) + "/data/Vera.ttf" : "";
        vera = TTF_OpenFont(shipped.c_str(), FONT_SIZE);
        if (!vera)
            vera = TTF_OpenFont(DEBIAN_VERA, FONT_SIZE);
        ASSERT_NE(vera, nullptr) << TTF_GetError();
    }
    void TearDown() override
    {
        if (vera)
            TTF_CloseFont(vera);
    }

    int line_width(const std::string& line)
    {
        int w = 0, h = 0;
        TTF_SizeText(vera, line.c_str(), &w, &h);
        return w;
    }
    int line_height() { return TTF_FontHeight(vera); }
};

// a 256 x 64 picture of the given components, every pixel the same colour
void write_flat(const std::string& path, int components, const unsigned char* colour)
{
    Pixels pixels = make_pixels(256, 64, components, [&](int, int, unsigned char* p) {
        for (int c = 0; c < components; c++)
            p[c] = colour[c];
    });
    if (components == 3 && path.find(".jpg") != std::string::npos) {
        write_jpeg(path, 256, 64, 3, pixels);
        return;
    }
    const int types[] = {0, PNG_COLOR_TYPE_GRAY, 0, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    write_png(path, 256, 64, types[components], 8, pixels);
}

// the lit (non-black) pixels of the screen rectangle, y down
bool any_lit(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            std::array<int, 3> p = pixel_at(x, y);
            if (p[0] + p[1] + p[2] > 0)
                return true;
        }
    return false;
}

// the screen's pixels in a rectangle, y down
Pixels read_block(int x, int y, int width, int height)
{
    Pixels block(size_t(width) * height * 4);
    glReadPixels(x, scr_height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    return block;
}

// grey level of digit d's glyph in the strip the tests write as "digits.png"
int digit_level(int d)
{
    return 20 + 23 * d;
}

// An RGBA strip like the game's: in each cell a glyph of its digit's level,
// opaque, in texels 4 to 15 and rows 6 to 25, on an opaque black ring two
// texels wide; transparent elsewhere.
void write_digits(const std::string& path)
{
    write_png(path, 256, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, make_pixels(256, 32, 4, [](int x, int y, unsigned char* p) {
                  int cx = x % 20;
                  bool glyph = x < 200 && cx >= 4 && cx < 16 && y >= 6 && y < 26;
                  bool ring = x < 200 && cx >= 2 && cx < 18 && y >= 4 && y < 28;
                  p[0] = p[1] = p[2] = glyph ? digit_level(x / 20) : 0;
                  p[3] = ring ? 255 : 0;
              }));
}

// the darkest and brightest grey level (channel mean) of a screen rectangle, y down
std::array<int, 2> darkest_and_brightest(int x0, int y0, int x1, int y1)
{
    std::array<int, 2> range = {255, 0};
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            std::array<int, 3> p = pixel_at(x, y);
            int grey = (p[0] + p[1] + p[2]) / 3;
            range[0] = std::min(range[0], grey);
            range[1] = std::max(range[1], grey);
        }
    return range;
}

}  // namespace

TEST_F(Images, PaddedPictureDrawsAtItsSizeWithInvisiblePadding)
{
    // 300 x 100, opaque: the top 10 rows blue, the rest red
    std::string path = dir.file("title.png");
    write_png(path, 300, 100, PNG_COLOR_TYPE_RGB_ALPHA, 8,
              make_pixels(300, 100, 4, [](int, int y, unsigned char* p) {
                  p[0] = y < 10 ? 0 : 255;
                  p[1] = 0;
                  p[2] = y < 10 ? 255 : 0;
                  p[3] = 255;
              }));
    Image image;
    image.load(path.c_str());
    EXPECT_EQ(image.width, 512);
    EXPECT_EQ(image.height, 128);
    EXPECT_EQ(image.components, 4);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    const std::array<int, 3> red = {255, 0, 0}, blue = {0, 0, 255}, green = {0, 255, 0};
    begin_hud(0, 1, 0);
    image.draw();
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(near_color(pixel_at(150, 5), blue));  // the picture's top row at the top
    EXPECT_TRUE(near_color(pixel_at(150, 50), red));
    EXPECT_TRUE(near_color(pixel_at(298, 98), red));
    EXPECT_TRUE(near_color(pixel_at(302, 50), green));   // padding to the right
    EXPECT_TRUE(near_color(pixel_at(150, 102), green));  // and below
    EXPECT_TRUE(near_color(pixel_at(510, 126), green));

    image.scale(0.5f);
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 64);
    begin_hud(0, 1, 0);
    image.draw();
    EXPECT_TRUE(near_color(pixel_at(75, 2), blue));
    EXPECT_TRUE(near_color(pixel_at(145, 45), red));
    EXPECT_TRUE(near_color(pixel_at(155, 25), green));
    EXPECT_TRUE(near_color(pixel_at(75, 55), green));

    image.scale(0.3f);  // truncated: 76.8 x 19.2
    EXPECT_EQ(image.width, 76);
    EXPECT_EQ(image.height, 19);
}

TEST_F(Images, OnlyPicturesWithoutAlphaDrawOpaque)
{
    // With a fully transparent current colour a blended image vanishes and an
    // opaque one still shows its texture colour.
    const unsigned char colour[] = {255, 160, 0, 255};
    struct Case {
        const char* name;
        int components;
        bool opaque;
    };
    const Case cases[] = {
        {"grey.png", 1, false}, {"rgb.png", 3, true}, {"rgb.jpg", 3, true}, {"rgba.png", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_flat(dir.file(c.name), c.components, colour);
        Image image;
        image.load(dir.file(c.name).c_str());
        EXPECT_EQ(image.components, c.components);
        begin_hud(0, 0, 0);
        glColor4f(1, 1, 1, 0);
        image.draw();
        glColor4f(1, 1, 1, 1);
        EXPECT_TRUE(near_color(pixel_at(128, 32),
                               c.opaque ? std::array<int, 3>{255, 160, 0} : std::array<int, 3>{0, 0, 0}));
    }
}

TEST_F(Images, LoadingAgainReusesTheTextureAndTheDestructorFreesIt)
{
    const unsigned char colour[] = {10, 20, 30, 255};
    write_flat(dir.file("a.png"), 3, colour);
    GLuint texture;
    {
        Image image;
        image.load(dir.file("a.png").c_str());
        texture = image.m_texture;
        image.load(dir.file("a.png").c_str());
        EXPECT_EQ(image.m_texture, texture);
        EXPECT_TRUE(glIsTexture(texture));
    }
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(Images, LoadingPropagatesTheFileErrors)
{
    write_png(dir.file("palette.png"), 4, 4, PNG_COLOR_TYPE_PALETTE, 8, Pixels(16, 1));
    Image image;
    const char* cases[][2] = {{"missing.png", "Can not open: "}, {"palette.png", "invalid color type: "}};
    for (const auto& c : cases) {
        std::string path = dir.file(c[0]);
        try {
            image.load(path.c_str());
            ADD_FAILURE() << "no error for " << c[0];
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c[1] + path);
        }
    }
    EXPECT_EQ(image.m_texture, INVALID_TEXTURE);
}

TEST_F(ImagesDeathTest, DrawingBeforeLoadingIsABrokenInvariant)
{
    Image image;
    EXPECT_DEATH(image.draw(), "m_texture != INVALID_TEXTURE");
    Text label;
    EXPECT_DEATH(label.draw(), "m_texture != INVALID_TEXTURE");
}

TEST_F(Labels, LinesStackTopDownInAPowerOfTwoAlphaTexture)
{
    const std::string first = "l", second = "WWWWWWWW second";
    Text label;
    label.init(vera, first + "\n" + second);
    int h = line_height(), w1 = line_width(first), w2 = line_width(second);
    ASSERT_GT(w2, w1 + 10);
    EXPECT_EQ(label.width, round_power2(w2));
    EXPECT_EQ(label.height, round_power2(2 * h));
    if (h == 15) {
        EXPECT_EQ(label.height, 32);
    }
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    begin_hud(0, 0, 0);
    glColor4f(1, 0, 0, 1);  // labels take the current colour
    label.draw();
    glColor4f(1, 1, 1, 1);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(any_lit(0, 0, w1, h));
    EXPECT_FALSE(any_lit(w1 + 2, 0, w2, h));  // the short line is on top
    EXPECT_TRUE(any_lit(w1 + 2, h, w2, 2 * h));
    EXPECT_FALSE(any_lit(0, 2 * h, label.width, label.height));
    EXPECT_FALSE(any_lit(w2, 0, label.width, label.height));
    bool only_red = true;
    for (int x = 0; x < w2; x++) {
        std::array<int, 3> p = pixel_at(x, h + h / 2);
        only_red = only_red && p[1] == 0 && p[2] == 0;
    }
    EXPECT_TRUE(only_red);
}

TEST_F(Labels, LineBreaksAndEmptyText)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;  // as rendered
    };
    const Case cases[] = {
        {"A", {"A"}},
        {"A\n", {"A"}},  // a trailing break adds no line
        {"A\n\nWide line", {"A", " ", "Wide line"}},
        {"\nA", {" ", "A"}},
        {"\xe4iti", {"\xe4iti"}},  // Latin-1, one byte per letter
        {"", {}},
    };
    Text label;
    GLuint texture = INVALID_TEXTURE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label.init(vera, c.text);
        int width = 0;
        for (const std::string& line : c.lines)
            width = std::max(width, line_width(line));
        EXPECT_EQ(label.width, round_power2(width));
        EXPECT_EQ(label.height, round_power2(int(c.lines.size()) * line_height()));
        if (texture != INVALID_TEXTURE) {
            EXPECT_EQ(label.m_texture, texture);  // re-rendering keeps the name
        }
        texture = label.m_texture;
    }
    // the empty label is one transparent texel
    EXPECT_EQ(label.width, 1);
    EXPECT_EQ(label.height, 1);
    begin_hud(0, 0, 0);
    label.draw();
    EXPECT_TRUE(near_color(pixel_at(0, 0), {0, 0, 0}, 0));
}

TEST_F(Labels, GlyphsKeepADarkOutlineOverWhite)
{
    const std::string text = "Score 0123";
    Text label;
    label.init(vera, text);
    int w = line_width(text), h = line_height();
    begin_hud(1, 1, 1);
    glTranslatef(20, 20, 0);
    label.draw();
    std::array<int, 2> box = darkest_and_brightest(19, 19, 21 + w, 21 + h);
    EXPECT_LT(box[0], 64) << "a white label vanishes into a white background";
    EXPECT_EQ(box[1], 255);
    // the ring hugs the glyphs: below the line and right of the text, plain white
    EXPECT_EQ(darkest_and_brightest(20, 22 + h, 20 + label.width, 20 + label.height)[0], 255);
    EXPECT_EQ(darkest_and_brightest(22 + w, 20, 20 + label.width, 20 + h)[0], 255);
}

TEST_F(Images, DrawNumberShowsTheLastCountDigits)
{
    write_digits(dir.file("digits.png"));
    // The strip is loaded once per process: this test's own if it is the
    // first, whose levels then tell the digits apart; cells are compared with
    // single digits drawn alone in either case.
    testing::internal::CaptureStdout();
    begin_hud(0, 0, 0);
    draw_number(0, 1);
    bool own_strip = testing::internal::GetCapturedStdout().find("loading digits.png") != std::string::npos;
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));

    std::vector<Pixels> alone(10);
    for (int d = 0; d < 10; d++) {
        begin_hud(0, 0, 0);
        draw_number(d, 1);
        alone[d] = read_block(0, 0, 20, 32);
        EXPECT_FALSE(any_lit(20, 0, 40, 32));
        if (own_strip) {
            EXPECT_TRUE(near_color(pixel_at(10, 16), {digit_level(d), digit_level(d), digit_level(d)}))
                << "digit " << d;
        }
        for (int e = 0; e < d; e++)
            EXPECT_NE(alone[d], alone[e]) << d << " and " << e << " look alike";
    }

    struct Case {
        int v;
        int count;
        const char* shown;
    };
    const Case cases[] = {
        {1234, 3, "234"}, {7, 3, "007"}, {0, 6, "000000"}, {5, 0, ""}, {1234567890, 10, "1234567890"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        begin_hud(0, 0, 0);
        glTranslatef(40, 100, 0);  // the read-out starts at the current origin
        draw_number(c.v, c.count);
        for (int k = 0; c.shown[k]; k++)
            EXPECT_EQ(read_block(40 + 20 * k, 100, 20, 32), alone[c.shown[k] - '0']) << "cell " << k;
        EXPECT_FALSE(any_lit(40 + 20 * c.count, 100, 60 + 20 * c.count, 132));
        EXPECT_FALSE(any_lit(20, 100, 40, 132));
    }
}

TEST_F(Images, DrawNumberKeepsADarkOutlineOverWhite)
{
    write_digits(dir.file("digits.png"));
    begin_hud(1, 1, 1);
    glTranslatef(40, 100, 0);
    draw_number(808, 3);
    std::array<int, 2> cells = darkest_and_brightest(40, 100, 100, 132);
    EXPECT_LT(cells[0], 100) << "white digits vanish into a white background";
    EXPECT_GT(cells[1], 200);  // the digits stay bright
    // the outline is the strip's own: a transparent texel leaves the background as it was
    EXPECT_EQ(darkest_and_brightest(40, 100, 100, 104)[0], 255);
    EXPECT_EQ(darkest_and_brightest(40, 128, 100, 132)[0], 255);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(darkest_and_brightest(40 + 20 * k, 100, 42 + 20 * k, 132)[0], 255) << "cell " << k;
        EXPECT_EQ(darkest_and_brightest(58 + 20 * k, 100, 60 + 20 * k, 132)[0], 255) << "cell " << k;
    }
    // nothing beyond the cells
    EXPECT_EQ(darkest_and_brightest(37, 97, 103, 100)[0], 255);
    EXPECT_EQ(darkest_and_brightest(100, 97, 103, 135)[0], 255);
    EXPECT_EQ(darkest_and_brightest(37, 132, 103, 135)[0], 255);
    EXPECT_EQ(darkest_and_brightest(37, 97, 40, 135)[0], 255);
    // the current colour is the digits' and stays as it was
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0] + current[1] + current[2] + current[3], 4.0f);
}

TEST_F(ImagesDeathTest, DrawNumberNeedsANonNegativeValue)
{
    write_digits(dir.file("digits.png"));
    // load the strip here: GL cannot run in the forked child, and the value is checked after loading
    draw_number(0, 0);
    EXPECT_DEATH(draw_number(-1, 3), "v >= 0");
}
