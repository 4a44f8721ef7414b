// test_chisel_mesh.cpp: the blade mesh, drawing chisels with their handles,
// and switching chisels (which renders the chisel's name label)
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <SDL/SDL_ttf.h>

#include <string>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "platform/sound.h"
#include "render/chisel_mesh.h"
#include "render/glu.h"
#include "screens/lathe.h"
#include "sim/chisel.h"
#include "sim/wood.h"

namespace {

const char* const DEBIAN_VERA = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const Hole NO_HOLES[] = {{-1, 0, 0, 0, 0}};

// the face normal of triangle v[0..2], counter-clockwise seen from its front
vec3 facing(const Vertex* v)
{
    return cross(v[1].pos - v[0].pos, v[2].pos - v[0].pos);
}

}  // namespace

TEST(BladeMeshTest, AWidthOneBladeHasOnlyItsEndFaces)
{
    Blade narrow = {NO_HOLES, 1, false};
    float edge[MAX_BLADE_WIDTH];
    create_blade(&narrow, edge);
    std::vector<Vertex> faces(MAX_BLADE_VERTICES);
    EXPECT_EQ(build_blade_faces(&narrow, edge, faces.data()), 0);
    Vertex ends[BLADE_END_VERTICES];
    build_blade_ends(&narrow, edge, ends);
    EXPECT_EQ(ends[0].pos.x, ends[3].pos.x);  // both at x = 0
    EXPECT_EQ(ends[0].normal.x, -1);
    EXPECT_EQ(ends[3].normal.x, 1);
}

TEST(BladeMeshTest, EndFacesRunFromTheBackToTheEdge)
{
    const Blade* curve = &blades[2];
    float edge[MAX_BLADE_WIDTH];
    create_blade(curve, edge);
    Vertex ends[BLADE_END_VERTICES];
    build_blade_ends(curve, edge, ends);
    const float want[6][3] = {
        {0, 10, 6 * edge[0]},     {0, 0, -0.2f},   {0, 0, 0.2f},
        {1.4f, 10, 6 * edge[14]}, {1.4f, 0, 0.2f}, {1.4f, 0, -0.2f},
    };
    for (int v = 0; v < 6; v++) {
        EXPECT_FLOAT_EQ(ends[v].pos.x, want[v][0]) << "vertex " << v;
        EXPECT_FLOAT_EQ(ends[v].pos.y, want[v][1]) << "vertex " << v;
        EXPECT_FLOAT_EQ(ends[v].pos.z, want[v][2]) << "vertex " << v;
    }
    EXPECT_LT(facing(&ends[0]).x, 0);  // counter-clockwise seen from its own side
    EXPECT_GT(facing(&ends[3]).x, 0);
}

TEST(BladeMeshTest, FrontAndBackFacesFollowTheEdge)
{
    const Blade* sharp = &blades[4];
    float edge[MAX_BLADE_WIDTH];
    create_blade(sharp, edge);
    std::vector<Vertex> v(MAX_BLADE_VERTICES);
    ASSERT_EQ(build_blade_faces(sharp, edge, v.data()), 12 * 14);
    for (int i = 0; i < 14; i++) {
        const Vertex* cell = &v[12 * i];
        // front: edge cells i + 1 and i, then the back corners at z = 0.2
        EXPECT_FLOAT_EQ(cell[0].pos.x, (i + 1) * 0.1f);
        EXPECT_FLOAT_EQ(cell[0].pos.z, 6 * edge[i + 1]);
        EXPECT_FLOAT_EQ(cell[1].pos.z, 6 * edge[i]);
        EXPECT_FLOAT_EQ(cell[2].pos.z, 0.2f);
        EXPECT_EQ(cell[2].normal.z, 1);
        // back: edge cells i and i + 1 with mirrored normals, corners at z = -0.2
        EXPECT_FLOAT_EQ(cell[6].pos.z, 6 * edge[i]);
        EXPECT_FLOAT_EQ(cell[8].pos.z, -0.2f);
        EXPECT_EQ(cell[8].normal.z, -1);
        EXPECT_FLOAT_EQ(cell[6].normal.x, -cell[1].normal.x);
        EXPECT_FLOAT_EQ(cell[6].normal.z, -cell[1].normal.z);
        for (int t = 0; t < 2; t++) {
            EXPECT_GT(facing(&cell[3 * t]).z, 0) << "cell " << i;
            EXPECT_LT(facing(&cell[6 + 3 * t]).z, 0) << "cell " << i;
        }
    }
    // the normal of an edge cell: the edge's slope over its neighbours, one-sided at the ends
    EXPECT_FLOAT_EQ(v[1].normal.x, (edge[0] - edge[1]) * 6);
    EXPECT_EQ(v[1].normal.z, 1);
    EXPECT_FLOAT_EQ(v[12 * 8 + 1].normal.x, (edge[7] - edge[9]) * 6);
    EXPECT_EQ(v[12 * 8 + 1].normal.z, 2);
    EXPECT_EQ(v[12 * 8 + 1].pos.y, 10);
}

namespace {

struct Handle {
    const char* file;
    std::array<int, 3> colour;
};

const Handle handles[MAX_HANDLES] = {
    {"basic", {0, 0, 255}},   {"pro", {255, 0, 255}},        {"ultimate", {0, 255, 0}},
    {"scifi", {255, 255, 0}}, {"lightsaber", {0, 255, 255}}, {"deadhand", {255, 0, 0}},
};

// A chisel seen from the front (+z) in an orthographic view 30 units wide,
// lit from the front, against a black background. Each handle model is one
// triangle around the origin (y from -1 to 2, z = 0) in a colour of its own;
// a blade runs from y = 0 to its edge at y = 10 and stands in front of it.
class DrawChiselTest : public InTempDir {
protected:
    static constexpr float WIDTH = 30;  // world units across the view

    void SetUp() override
    {
        write_flat_jpeg("noise.jpg", 8);
        for (const Handle& h : handles) {
            dir.write(std::string(h.file) + ".mtl",
                      strf("newmtl %s\nKd %d %d %d\n", h.file, h.colour[0] / 255, h.colour[1] / 255,
                           h.colour[2] / 255));
            dir.write(std::string(h.file) + ".obj",
                      strf("mtllib %s.mtl\nv -2 -1 0\nv 2 -1 0\nv 0 2 0\nvn 0 0 1\nusemtl %s\n"
                           "f 1//1 2//1 3//1\n",
                           h.file, h.file));
        }
        // light 0 from the front, white, and nothing else lighting the scene
        const GLfloat front[4] = {0, 0, 1, 0}, none[4] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, front);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, &white.r);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
        glViewport(0, 0, scr_width, scr_height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float half_height = WIDTH / 2 * scr_height / scr_width;
        glOrthof(-WIDTH / 2, WIDTH / 2, -half_height + 5, half_height + 5, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);  // the blade's back face must not cover its front
    }
    void TearDown() override
    {
        glDisable(GL_DEPTH_TEST);
    }
    // pixel of the point (x, y) of the chisel's frame
    static std::array<int, 3> seen_at(float x, float y)
    {
        float scale = scr_width / WIDTH;
        return pixel_at(int(scr_width / 2 + x * scale), int(scr_height / 2 - (y - 5) * scale));
    }
    static bool dark(std::array<int, 3> c) { return near_color(c, {0, 0, 0}, 10); }
    void draw(const Chisel* chisel)
    {
        float edge[MAX_BLADE_WIDTH];
        create_blade(&blades[chisel->blade], edge);
        draw_chisel(chisel, edge);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

const Chisel* find(const char* name)
{
    for (const Chisel* c = chisels; c->description; c++)
        if (std::string(c->name) == name)
            return c;
    return nullptr;
}

}  // namespace

TEST_F(DrawChiselTest, AFlatChiselIsASteelBladeOnItsHandle)
{
    draw(find("Basic flat"));
    std::array<int, 3> steel = seen_at(0, 5);  // mid-blade, above the handle
    EXPECT_FALSE(dark(steel));
    EXPECT_GT(steel[2], steel[0]);                                // bluish: diffuse (0.5, 0.5, 0.7)
    EXPECT_TRUE(near_color(seen_at(0, -0.5f), {0, 0, 255}, 10));  // basic.obj, below the blade
    EXPECT_FALSE(dark(seen_at(0.6f, 9.5f)));                      // 15 cells centred: x from -0.75 to 0.65
    EXPECT_TRUE(dark(seen_at(1.5f, 9.5f)));
    EXPECT_TRUE(dark(seen_at(0, 11)));  // beyond the edge

    // the material's specular is black again for whatever is drawn next
    float specular[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    EXPECT_EQ(specular[0], 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(DrawChiselTest, AWideBladeIsCentredToo)
{
    draw(find("Basic wide flat"));
    EXPECT_FALSE(dark(seen_at(-1.4f, 9.5f)));
    EXPECT_FALSE(dark(seen_at(1.3f, 9.5f)));
    EXPECT_TRUE(dark(seen_at(-2, 9.5f)));
    EXPECT_TRUE(dark(seen_at(2, 9.5f)));
}

TEST_F(DrawChiselTest, TheLightsaberAndTheHandsHaveNoBlade)
{
    draw(find("Lightsaber"));
    EXPECT_FALSE(dark(seen_at(0, 1)));  // its model, where a blade would cover it
    EXPECT_TRUE(dark(seen_at(0, 5)));   // no steel above it

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const char* name : {"Sanding hand", "Jedi's hand"}) {
        draw(find(name));
        EXPECT_TRUE(dark(seen_at(0, 0))) << name;                // not at the origin,
        std::array<int, 3> hand = seen_at(0, 10.5f);             // but raised to where an edge would be
        EXPECT_TRUE(near_color(hand, {255, 0, 0}, 10)) << name;  // deadhand.obj
        EXPECT_TRUE(dark(seen_at(0, 5))) << name;
    }
}

TEST_F(DrawChiselTest, EachHandleHasItsModel)
{
    struct Case {
        const char* chisel;
        std::array<int, 3> colour;  // of its handle model
    } cases[] = {
        {"Basic curve", {0, 0, 255}},         {"Strong flat", {255, 0, 255}}, {"Ultimate flat", {0, 255, 0}},
        {"Samurai's revenge", {255, 255, 0}}, {"Lightsaber", {0, 255, 255}},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(find(c.chisel));
        // lit head-on, the flat triangle shows its diffuse colour
        EXPECT_TRUE(near_color(seen_at(0, -0.5f), c.colour, 10)) << c.chisel;
    }
}

// the handle models must be there: the first draw_chisel of a process loads them
class DrawChiselDeathTest : public DrawChiselTest {};

TEST_F(DrawChiselDeathTest, AHandleBeyondTheModelsStops)
{
    Chisel stray = chisels[0];
    stray.handle = MAX_HANDLES;
    float edge[MAX_BLADE_WIDTH] = {};
    EXPECT_DEATH(draw_chisel(&stray, edge), "chisel->handle >= 0 && chisel->handle < MAX_HANDLES");
}

namespace {

// Switching chisels renders the name with the game's font and may start the
// lightsaber's hum; the test hum is a ramp 1, 2, 3 ... so that one mixed
// frame shows where it is and whether a second one plays over it.
class SwitchBladeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!font) {
            if (!TTF_WasInit())
                TTF_Init();
            font = TTF_OpenFont(DEBIAN_VERA, 12);
        }
        ASSERT_NE(font, nullptr);
        kill_sounds();
        lightsaber_always.channels = 1;
        lightsaber_always.data.resize(100);
        for (int i = 0; i < 100; i++)
            lightsaber_always.data[i] = short(i + 1);
        for (int i = 0; i < NUM_BLADES; i++)
            inventory[i] = nullptr;
        inventory[0] = &chisels[0];
        inventory[LIGHTSABER_SLOT] = find("Lightsaber");
        inventory[2] = find("Basic curve");
    }
    void TearDown() override
    {
        kill_sounds();
        lightsaber_always.data.clear();
        lightsaber_always.channels = 0;
        blade_num = 0;
        cutting = false;
    }
    static int hum()
    {
        short frame[2];
        fill_audio(nullptr, reinterpret_cast<Uint8*>(frame), sizeof frame);
        return frame[0];
    }
};

}  // namespace

TEST_F(SwitchBladeTest, BuildsTheEdgeDropsTheChiselAndNamesIt)
{
    blade_num = 2;
    cutting = true;
    blade_raise.value = 3;
    blade_raise.velocity = 4;
    blade_raise.target = 5;
    switch_blade();
    EXPECT_FALSE(cutting);
    float edge[MAX_BLADE_WIDTH];
    create_blade(&blades[2], edge);
    for (int i = 0; i < blades[2].width; i++)
        EXPECT_EQ(current_blade[i], edge[i]) << "cell " << i;
    EXPECT_EQ(blade_raise.value, 10);
    EXPECT_EQ(blade_raise.velocity, 0);
    EXPECT_EQ(blade_raise.target, 10);
    int wide_label = chisel_name.width;
    EXPECT_GT(wide_label, 0);
    EXPECT_NE(chisel_name.m_texture, INVALID_TEXTURE);

    blade_num = 0;
    switch_blade();
    EXPECT_EQ(current_blade[7], 0);  // flat again
    EXPECT_EQ(hum(), 0);
}

TEST_F(SwitchBladeTest, TheLightsaberHumsOnceHoweverOftenItIsChosen)
{
    blade_num = LIGHTSABER_SLOT;
    switch_blade();
    EXPECT_EQ(hum(), 1);
    blade_num = 0;
    switch_blade();
    EXPECT_EQ(hum(), 2) << "switching away keeps the hum";
    blade_num = LIGHTSABER_SLOT;
    switch_blade();
    EXPECT_EQ(hum(), 3) << "chosen again, the one hum goes on where it was";
    switch_blade();
    EXPECT_EQ(hum(), 4);
}

TEST(SwitchBladeDeathTest, ASlotOutsideTheInventoryStops)
{
    blade_num = NUM_BLADES;
    EXPECT_DEATH(switch_blade(), "blade_num >= 0 && blade_num < NUM_BLADES");
    blade_num = 0;
}
