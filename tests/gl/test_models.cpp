// test_models.cpp: the model and material file loader, model drawing and the
// lights of glowing materials, from small files the tests write themselves
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "render/gl.h"
#include "render/glu.h"

namespace {

bool enabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

// An OBJ file built up line by line; rect() adds two triangles covering a
// screen rectangle (pixel coordinates, y down) facing the viewer.
struct ObjText {
    std::string text;
    int vertices = 0;

    ObjText& line(const std::string& l)
    {
        text += l + "\n";
        return *this;
    }
    ObjText& rect(float x0, float y0, float x1, float y1)
    {
        if (text.find("vn 0 0 1") == std::string::npos)
            line("vn 0 0 1");
        int n = vertices;
        line(strf("v %g %g 0", x0, y0)).line(strf("v %g %g 0", x0, y1));
        line(strf("v %g %g 0", x1, y1)).line(strf("v %g %g 0", x1, y0));
        line(strf("vt 0 0"));
        vertices += 4;
        line(strf("f %d/1/1 %d/1/1 %d/1/1", n + 1, n + 2, n + 4));
        return line(strf("f %d/1/1 %d/1/1 %d/1/1", n + 2, n + 3, n + 4));
    }
    // a small triangle around (x, y, z)
    ObjText& triangle(float x, float y, float z)
    {
        int n = vertices;
        line(strf("v %g %g %g", x - 1, y, z)).line(strf("v %g %g %g", x + 1, y, z));
        line(strf("v %g %g %g", x, y + 2, z));
        vertices += 3;
        return line(strf("f %d %d %d", n + 1, n + 2, n + 3));
    }
};

class Models : public InTempDir {
protected:
    void SetUp() override
    {
        write_flat_jpeg(dir.file("noise.jpg"), 8);  // every model drawn needs it
    }

    // Write "model.obj" (naming "model.mtl") and "model.mtl", load them and
    // return what the loader printed.
    std::string load(Model& model, const std::string& obj, const std::string& mtl)
    {
        load_shared_files("model.obj", obj, mtl);
        testing::internal::CaptureStdout();
        model.load("model.obj");
        return testing::internal::GetCapturedStdout();
    }
    // Write name (naming "model.mtl") and "model.mtl".
    void load_shared_files(const std::string& name, const std::string& obj, const std::string& mtl)
    {
        dir.write(name, "mtllib model.mtl\n" + obj);
        dir.write("model.mtl", mtl);
    }
};

using ModelsDeathTest = Models;

// What the game sets up once at start, with GL_LIGHT0 made a white-ish light
// shining straight at the viewer, so that a lit surface facing it shows
// half its diffuse colour plus its full specular colour.
void set_up_lighting()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();  // the light's direction is taken in eye space
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glDisable(GL_CULL_FACE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &black.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 70);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &black.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &black.r);
    const GLfloat towards_viewer[4] = {0, 0, 1, 0};
    const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, half);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &white.r);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &black.r);
}

std::array<float, 4> material(GLenum name)
{
    std::array<float, 4> value;
    glGetMaterialfv(GL_FRONT, name, value.data());
    return value;
}

void expect_vec3(const vec3& got, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.z, z);
}

void expect_color(const color& got, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(got.r, r);
    EXPECT_FLOAT_EQ(got.g, g);
    EXPECT_FLOAT_EQ(got.b, b);
    EXPECT_FLOAT_EQ(got.a, a);
}

// bytes in the buffer, 0 for no buffer
int buffer_size(GLenum target, GLuint buffer)
{
    if (buffer == 0)
        return 0;
    GLint size = 0;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}

// How often two draws of a model load "noise.jpg", 100 if the first throws:
// run in a fresh process, where no model has been drawn yet.
int noise_loads(const Model& model)
{
    testing::internal::CaptureStdout();
    try {
        model.draw();
        model.draw();
    } catch (const std::runtime_error& e) {
        testing::internal::GetCapturedStdout();
        fprintf(stderr, "%s\n", e.what());
        return 100;
    }
    std::string log = testing::internal::GetCapturedStdout();
    int count = 0;
    for (size_t at = log.find("loading noise.jpg"); at != std::string::npos;
         at = log.find("loading noise.jpg", at + 1))
        count++;
    return count;
}

}  // namespace

TEST_F(Models, CentreBuffersAndTheLog)
{
    const std::string obj =
        "# a red square\n"
        "\n"
        "o square\n"
        "v 0 0 3\nv 2 0 3\nv 2 2 3\nv 0 2 3\n"
        "f 1 2 3\n"  // no material yet: dropped
        "g side\ns off\n"
        "usemtl red\n"
        "f 1 2 3\nf 1 3 4\n";
    const std::string mtl =
        "Kd 0 1 0\n"  // before any newmtl: never stored
        "newmtl red\nNs 10\nillum 2\nKd 1 0 0\n";
    Model model;
    EXPECT_EQ(load(model, obj, mtl), "loaded model.obj\n  1 groups\n");
    ASSERT_EQ(model.groups.size(), 1u);
    Group& red = model.find_material("red");
    EXPECT_EQ(&red, &model.groups.begin()->second);
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(red.num_faces, 2);
    expect_color(red.col, 1, 0, 0, 1);
    // corners 1 and 3 count twice: the sum (6, 6, 18) times 3 x 0.3333 / 6 corners
    const float factor = float(0.3333 / 2);
    expect_vec3(red.center, 6 * factor, 6 * factor, 18 * factor);

    // corners 1 and 3 are stored once: four corners, six indices
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, red.vbo), int(4 * sizeof(Vertex)));
    EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER, red.ibo), int(6 * sizeof(GLushort)));
}

TEST_F(Models, UnusedMaterialsCountAndTheFirstDefinitionWins)
{
    dir.write("more.mtl", "newmtl used\nKd 0 0 1\nspec\nnewmtl extra\nKd 0 1 1\n");
    const std::string mtl =
        "newmtl used\nKd 1 0 0\n"
        "newmtl unused\nKd 0 0 1\n"
        "newmtl used\nKd 0 1 0\nbloom 3\n";
    Model model;
    std::string log = load(model, "mtllib more.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl used\nf 1 2 3\n", mtl);
    EXPECT_EQ(log, "loaded model.obj\n  3 groups\n");
    const Group& used = model.find_material("used");
    expect_color(used.col, 1, 0, 0, 1);
    EXPECT_FALSE(used.spec);
    EXPECT_FLOAT_EQ(used.intensity, 0);
    EXPECT_TRUE(used.lights.empty());
    for (const char* name : {"unused", "extra"}) {
        const Group& group = model.find_material(name);
        EXPECT_EQ(group.num_faces, 0) << name;
        EXPECT_EQ(group.vbo, 0u) << name;
        EXPECT_EQ(group.ibo, 0u) << name;
    }
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(Models, GlowingTrianglesClusterIntoLights)
{
    struct Case {
        float gap;  // world units between the two halves of the triangles
        int lights;
        const char* log;
    };
    const Case cases[] = {
        {0, 1, "  glow: 1 lights, 2.00\n"},
        {900, 1, "  glow: 1 lights, 2.00\n"},
        {2000, 2, "  glow: 2 lights, 1.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        // ten triangles, alternating between the halves
        ObjText obj;
        obj.line("usemtl glow");
        for (int i = 0; i < 10; i++)
            obj.triangle(10 + (i % 2) * c.gap + i, 20 - i, 30);
        Model model;
        std::string log = load(model, obj.text, "newmtl glow\nKd 1 0.5 0\nbloom 2\n");
        EXPECT_EQ(log, "loaded model.obj\n  1 groups\n" + std::string(c.log));
        const Group& glow = model.find_material("glow");
        ASSERT_EQ(int(glow.lights.size()), c.lights);
        float share = 2.0f / c.lights;
        EXPECT_FLOAT_EQ(glow.intensity, share);

        // triangle i has its centre at 0.9999 x (10 + (i % 2) gap + i, 20 - i + 2/3, 30)
        int half = 0;
        for (const Light& light : glow.lights) {
            expect_color(light.col, share, share / 2, 0, 1);
            EXPECT_EQ(light.num_faces, 10 / c.lights);
            double x = 0, y = 0;
            int n = 0;
            for (int i = 0; i < 10; i++)
                if (c.lights == 1 || i % 2 == half) {
                    x += 10 + (i % 2) * c.gap + i;
                    y += 20 - i + 2.0 / 3;
                    n++;
                }
            EXPECT_NEAR(light.pos.x, 0.9999 * x / n, 2e-3);
            EXPECT_NEAR(light.pos.y, 0.9999 * y / n, 2e-3);
            EXPECT_NEAR(light.pos.z, 0.9999 * 30, 2e-3);
            half++;
        }
    }
}

TEST_F(Models, MissingFilesThrowNamingThem)
{
    write_png(dir.file("wide.png"), 6, 4, PNG_COLOR_TYPE_RGB, 8, Pixels(72, 9));
    const std::string face = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n";
    const std::string cases[][3] = {
        {"mtllib absent.mtl\n" + face, "newmtl m\n", "Can not open: absent.mtl"},
        {face, "newmtl m\nmap_Kd absent.png\n", "Can not open: absent.png"},
        {face, "newmtl m\nmap_Kd wide.png\n", "Non power-of-two texture: wide.png"},
    };
    Model model;
    for (const auto& c : cases) {
        try {
            load(model, c[0], c[1]);
            ADD_FAILURE() << "no error for " << c[2];
        } catch (const std::runtime_error& e) {
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(std::string(e.what()), c[2]);
        }
    }
    try {
        model.load("nothing.obj");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can not open: nothing.obj");
    }
}

TEST_F(Models, ModelsWithoutTrianglesLoadAndDrawNothing)
{
    struct Case {
        std::string obj, mtl, log;
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n", "newmtl a\nKd 1 0 0\nnewmtl b\nbloom 2\n", "  2 groups\n"},
        {"usemtl a\n", "newmtl a\nKd 1 0 0\n", "  1 groups\n"},
        {"", "", "  0 groups\n"},
    };
    set_up_lighting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj + "|" + c.mtl);
        Model model;
        EXPECT_EQ(load(model, c.obj, c.mtl), "loaded model.obj\n" + c.log);
        begin_hud(0, 0, 0);
        model.draw();
        for (const auto& entry : model.groups) {
            EXPECT_EQ(entry.second.num_faces, 0);
            EXPECT_EQ(entry.second.vbo, 0u);
            EXPECT_TRUE(entry.second.lights.empty()) << "a glowing group without triangles makes no light";
        }
        EXPECT_TRUE(near_color(pixel_at(50, 50), {0, 0, 0}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Models, DamagedFilesAndMissingMaterialsThrowNamingTheFile)
{
    const std::string four = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";  // lines 2 to 5
    const char* cases[][3] = {
        {"usemtl m\nf 1 2 5\n", "newmtl m\n", "model.obj:7: face index out of range"},
        {"usemtl m\nf 1 2", "newmtl m\n", "model.obj:7: face needs three corners"},
        {"usemtl nothing\nf 1 2 3\n", "newmtl m\n", "model.obj:6: unknown material nothing"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nbloom", "model.mtl:2: bloom needs a positive intensity"},
        {"usemtl m\nf 1 2 3\n", "", "model.obj:6: unknown material m"},
    };
    for (const auto& c : cases) {
        Model model;
        try {
            load(model, four + c[0], c[1]);
            ADD_FAILURE() << "no error for " << c[2];
        } catch (const std::runtime_error& e) {
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(std::string(e.what()), c[2]);
        }
    }
    Model model;
    load(model, four + "usemtl m\nf 1 2 3\n", "newmtl m\n");
    try {
        model.find_material("smoke");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "model.obj: no material smoke");
    }
}

TEST_F(Models, GroupsDrawInNameOrderAndShineOnlyThemselves)
{
    write_png(dir.file("white.png"), 4, 4, PNG_COLOR_TYPE_RGB, 8, Pixels(48, 255));
    // defined b, a, c; faces listed c, b, a; each lower name reaches further right
    const std::string mtl =
        "newmtl b\nKd 0 1 0\n"
        "newmtl a\nmap_Kd white.png\nspec\n"
        "newmtl c\nKd 1 0 0\nbloom 1\n"
        "newmtl d\nKd 1 1 0\n";
    ObjText obj;
    obj.line("usemtl c").rect(0, 0, 100, 100);
    obj.line("usemtl b").rect(0, 0, 200, 100);
    obj.line("usemtl a").rect(0, 0, 300, 100);
    Model model;
    load(model, obj.text, mtl);

    set_up_lighting();
    begin_hud(0, 0, 0);
    model.draw();
    EXPECT_TRUE(near_color(pixel_at(50, 50), {255, 255, 255}));  // glowing: unlit, white whatever its Kd
    EXPECT_TRUE(near_color(pixel_at(150, 50), {0, 128, 0}));     // lit, specular black again
    // (0.5 diffuse + 0.4 specular) x the white texture
    EXPECT_TRUE(near_color(pixel_at(250, 50), {230, 230, 230}));
    EXPECT_TRUE(near_color(pixel_at(350, 50), {0, 0, 0}));

    EXPECT_FALSE(enabled(GL_LIGHTING));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(material(GL_SPECULAR), (std::array<float, 4>{0, 0, 0, 1}));
    // the last diffuse colour set is b's: the face-less d drew nothing
    EXPECT_EQ(material(GL_DIFFUSE), (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Models, LightsAreHandedOutInGroupOrder)
{
    const std::string mtl =
        "newmtl b\nKd 0 1 0\nbloom 1\n"
        "newmtl a\nKd 1 0 0\nbloom 1\n"
        "newmtl c\nKd 0 0 1\nbloom 1\n";
    ObjText obj;
    obj.line("usemtl c").triangle(300, 0, 0);
    obj.line("usemtl a").triangle(100, 0, 0);
    obj.line("usemtl b").triangle(200, 0, 0);
    Model model;
    load(model, obj.text, mtl);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();  // positions come back as given
    kill_lights();
    model.set_lights(false);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(enabled(GL_LIGHT0 + i));
        std::array<float, 4> diffuse, position;
        glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse.data());
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position.data());
        EXPECT_EQ(diffuse,
                  (std::array<float, 4>{i == 0 ? 1.0f : 0, i == 1 ? 1.0f : 0, i == 2 ? 1.0f : 0, 1}));
        EXPECT_NEAR(position[0], 0.9999 * 100 * (i + 1), 1e-3);
        EXPECT_NEAR(position[1], 0.9999 * 2 / 3, 1e-4);
    }
    EXPECT_FALSE(enabled(GL_LIGHT0 + 3));
    kill_lights();
}

TEST_F(Models, AlphaShowsOnlyOnLitUntexturedGroups)
{
    write_png(dir.file("white.png"), 4, 4, PNG_COLOR_TYPE_RGB, 8, Pixels(48, 255));
    const std::string mtl =
        "newmtl lit\nKd 1 1 1\n"
        "newmtl textured\nmap_Kd white.png\n"
        "newmtl glow\nKd 1 1 1\nbloom 1\n";
    ObjText obj;
    obj.line("usemtl lit").rect(0, 0, 100, 100);
    obj.line("usemtl textured").rect(100, 0, 200, 100);
    obj.line("usemtl glow").rect(200, 0, 300, 100);
    Model model;
    load(model, obj.text, mtl);
    model.set_alpha(0.6f);
    for (const auto& entry : model.groups)
        EXPECT_FLOAT_EQ(entry.second.col.a, 0.6f) << entry.first;
    EXPECT_FLOAT_EQ(model.find_material("glow").lights.front().col.a, 1);

    set_up_lighting();
    begin_hud(0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    model.draw();
    glDisable(GL_BLEND);
    EXPECT_TRUE(near_color(pixel_at(50, 50), {77, 77, 77}));      // 0.5 lit x 0.6 over black
    EXPECT_TRUE(near_color(pixel_at(150, 50), {128, 128, 128}));  // the texture's surface stays opaque
    EXPECT_TRUE(near_color(pixel_at(250, 50), {255, 255, 255}));

    load(model, obj.text, mtl);  // a new load brings the library's alpha back
    for (const auto& entry : model.groups)
        EXPECT_FLOAT_EQ(entry.second.col.a, 1) << entry.first;
}

TEST_F(Models, ReloadAndDestructorFreeTheBuffers)
{
    ObjText obj;
    obj.line("usemtl a").triangle(0, 0, 0).line("usemtl b").triangle(5, 0, 0);
    const std::string mtl = "newmtl a\nnewmtl b\nnewmtl c\n";
    std::vector<GLuint> old_buffers, new_buffers;
    {
        Model model;
        load(model, obj.text, mtl);
        for (const auto& entry : model.groups)
            if (entry.second.num_faces > 0)
                old_buffers.insert(old_buffers.end(), {entry.second.vbo, entry.second.ibo});
        load(model, obj.line("usemtl c").triangle(9, 0, 0).text, mtl);
        EXPECT_EQ(model.groups.size(), 3u);
        for (const auto& entry : model.groups)
            new_buffers.insert(new_buffers.end(), {entry.second.vbo, entry.second.ibo});
        ASSERT_EQ(old_buffers.size(), 4u);
        for (GLuint buffer : old_buffers) {
            bool reused = std::find(new_buffers.begin(), new_buffers.end(), buffer) != new_buffers.end();
            EXPECT_TRUE(reused || !glIsBuffer(buffer)) << buffer;
        }
        for (GLuint buffer : new_buffers)
            EXPECT_TRUE(glIsBuffer(buffer)) << buffer;
    }
    for (GLuint buffer : new_buffers)
        EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
}

TEST_F(ModelsDeathTest, FirstDrawLoadsTheNoisePicture)
{
    // a fresh process for each check, where nothing has been drawn yet
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ObjText obj;
    Model model;
    load(model, obj.line("usemtl a").triangle(0, 0, 0).text, "newmtl a\n");
    EXPECT_EXIT(exit(noise_loads(model)), testing::ExitedWithCode(1), "");
    remove("noise.jpg");
    EXPECT_EXIT(exit(noise_loads(model)), testing::ExitedWithCode(100), "Can not open: noise.jpg");
}

// ---- indexed groups draw what their plain triangle lists drew ----

namespace {

struct Box {
    vec3 low = vec3(1e30f, 1e30f, 1e30f), high = vec3(-1e30f, -1e30f, -1e30f);
};

Box box_around(const ModelFile& file)
{
    Box box;
    for (const ModelGroup& group : file.groups)
        for (const Face& face : group.faces)
            for (const Vertex& corner : face.v) {
                const vec3& p = corner.pos;
                box.low = vec3(std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z));
                box.high = vec3(std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z));
            }
    return box;
}

// The model seen from in front, to the left and above its box, lit by two
// coloured lights, depth-tested and culled as in the game: the picture read back.
Pixels model_picture(const Model& model, const Box& box)
{
    vec3 center = (box.low + box.high) * 0.5f, extent = box.high - box.low;
    float size = std::max(std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z), 1.0f);
    vec3 eye = center + vec3(-0.5f, -0.9f, 0.4f) * size;
    glViewport(0, 0, scr_width, scr_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, float(scr_width) / scr_height, 0.01f * size, 10 * size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, 0, 0, 1);
    set_light(center + vec3(-1, -1, 1) * size, color(1, 0.9f, 0.7f, 1), false);
    set_light(center + vec3(1, 0, 0) * size, color(0.3f, 0.4f, 1, 1), false);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    model.draw();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    kill_lights();
    Pixels pixels(size_t(scr_width) * scr_height * 4);
    glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The model drawn with each group's triangles as a plain list of corners in
// its vertex buffer and no index buffer, as groups were drawn before they were
// indexed; the group's own buffers are back afterwards.
Pixels plain_list_picture(Model& model, const ModelFile& file, const Box& box)
{
    struct Kept {
        Group* group;
        GLuint vbo, ibo;
    };
    std::vector<Kept> kept;
    for (const ModelGroup& file_group : file.groups) {
        if (file_group.faces.empty())
            continue;
        Group& group = model.find_material(file_group.material.name);
        kept.push_back({&group, group.vbo, group.ibo});
        glGenBuffers(1, &group.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, group.vbo);
        glBufferData(GL_ARRAY_BUFFER, file_group.faces.size() * sizeof(Face), file_group.faces.data(),
                     GL_STATIC_DRAW);
        group.ibo = 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    Pixels picture = model_picture(model, box);
    for (const Kept& k : kept) {
        glDeleteBuffers(1, &k.group->vbo);
        k.group->vbo = k.vbo;
        k.group->ibo = k.ibo;
    }
    return picture;
}

// An OBJ group of `corners` distinct corners: small triangles side by side on
// a grid facing up, each with three corners of its own; a last one takes the
// one or two corners left over and the rest from the triangle before it.
std::string distinct_corners(int corners)
{
    std::string obj = "vn 0 0 1\nusemtl m\n";
    int vertices = 0;
    auto corner = [&](int k, int i) {
        float x = float(k % 200), y = float(k / 200);
        obj += strf("v %g %g 0\n", x + (i == 1 ? 0.6f : 0), y + (i == 2 ? 0.6f : 0));
        return ++vertices;
    };
    int whole = corners / 3;
    for (int k = 0; k < whole; k++) {
        int a = corner(k, 0), b = corner(k, 1), c = corner(k, 2);
        obj += strf("f %d//1 %d//1 %d//1\n", a, b, c);
    }
    if (corners % 3 == 1) {
        int c = corner(whole, 2);
        obj += strf("f %d//1 %d//1 %d//1\n", c - 2, c - 1, c);
    } else if (corners % 3 == 2) {
        int b = corner(whole, 1), c = corner(whole, 2);
        obj += strf("f %d//1 %d//1 %d//1\n", vertices - 4, b, c);
    }
    return obj;
}

}  // namespace

TEST_F(Models, IndexedGroupsDrawTheShippedModelsPixelForPixel)
{
    const char* source = getenv("ZINDREL_SOURCE");
    std::string data = std::string(source ? source : "") + "/data";
    if (!source || access((data + "/room.obj").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no game data in " << data;
    ASSERT_EQ(chdir(data.c_str()), 0);
    for (const char* name : {"room.obj", "vrondel.obj", "akseli.obj", "support.obj", "lightsaber.obj",
                             "basic.obj", "pro.obj", "ultimate.obj", "scifi.obj", "deadhand.obj"}) {
        SCOPED_TRACE(name);
        Model model;
        testing::internal::CaptureStdout();
        model.load(name);
        testing::internal::GetCapturedStdout();
        ModelFile file = read_model(name);
        Box box = box_around(file);
        int indexed = 0;
        for (const auto& entry : model.groups)
            indexed += entry.second.ibo != 0;
        EXPECT_GT(indexed, 0);
        Pixels want = plain_list_picture(model, file, box);
        ASSERT_GT(pixels_over_blue(want), 1000);
        EXPECT_EQ(differing_pixels(model_picture(model, box), want), 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Models, GroupsBeyondSixteenBitIndicesKeepPlainLists)
{
    const struct {
        int corners;
        bool indexed;
    } cases[] = {{65536, true}, {65537, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        Model model;
        load(model, distinct_corners(c.corners), "newmtl m\nKd 0.8 0.5 0.2\n");
        ModelFile file = read_model("model.obj");
        const Group& group = model.find_material("m");
        int faces = int(file.groups.at(0).faces.size());
        ASSERT_EQ(group.num_faces, faces);
        if (c.indexed) {
            EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, group.vbo), int(c.corners * sizeof(Vertex)));
            EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER, group.ibo), int(3 * faces * sizeof(GLushort)));
        } else {
            EXPECT_EQ(group.ibo, 0u);
            EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, group.vbo), int(faces * sizeof(Face)));
        }
        Box box = box_around(file);
        Pixels want = plain_list_picture(model, file, box);
        ASSERT_GT(pixels_over_blue(want), 1000);
        EXPECT_EQ(differing_pixels(model_picture(model, box), want), 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Models, EachGroupKeepsTheBoxAroundItsCorners)
{
    ObjText obj;
    obj.line("usemtl a").triangle(-3, 5, 2).triangle(4, -1, -7);
    obj.line("usemtl b").rect(10, 20, 30, 25);
    Model model;
    load(model, obj.text, "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
    const Group& a = model.find_material("a");
    expect_vec3(a.low, -4, -1, -7);
    expect_vec3(a.high, 5, 7, 2);
    const Group& b = model.find_material("b");
    expect_vec3(b.low, 10, 20, 0);
    expect_vec3(b.high, 30, 25, 0);
}

// A square in the middle of a perspective view (near plane 1 in front of the
// eye, far plane 100), drawn with its group's box put elsewhere: the box alone
// decides whether the group is drawn, under the projection and the modelview of
// the moment. The model is moved by `offset`; the boxes are given where they
// are drawn.
TEST_F(Models, AGroupWhoseBoxLiesOutsideTheViewIsLeftOut)
{
    const float aspect = float(scr_width) / float(scr_height);
    const float half_height = 10 * std::tan(25 * float(M_PI) / 180);  // at the square, 10 from the eye
    const float edge = half_height * aspect;
    struct Case {
        const char* what;
        vec3 offset, low, high;
        bool drawn;
    };
    const Case cases[] = {
        {"its own box", vec3(), vec3(-1, -1, 0), vec3(1, 1, 0), true},
        {"behind the eye", vec3(), vec3(-1, -1, 10.5f), vec3(1, 1, 12), false},
        {"touching the near plane", vec3(), vec3(-1, -1, 9), vec3(1, 1, 12), true},
        {"left of the view", vec3(), vec3(-edge - 5, -1, 0), vec3(-edge - 0.2f, 1, 0), false},
        {"reaching into it from the left", vec3(), vec3(-edge - 5, -1, 0), vec3(-edge + 0.2f, 1, 0), true},
        {"right of the view", vec3(), vec3(edge + 0.2f, -1, 0), vec3(edge + 5, 1, 0), false},
        {"above the view", vec3(), vec3(-1, half_height + 0.2f, 0), vec3(1, half_height + 5, 0), false},
        {"below the view", vec3(), vec3(-1, -half_height - 5, 0), vec3(1, -half_height - 0.2f, 0), false},
        {"reaching into it from below", vec3(), vec3(-1, -half_height - 5, 0), vec3(1, -half_height + 0.2f, 0),
         true},
        // depth is too coarse there to leave anything out safely
        {"beyond the far plane", vec3(), vec3(-1, -1, -500), vec3(1, 1, -400), true},
        // in the model's own coordinates the first box lies right of the view, the second in it
        {"moved into the view", vec3(-edge - 3, 0, 0), vec3(-1, -1, 0), vec3(1, 1, 0), true},
        {"moved out of the view", vec3(edge + 3, 0, 0), vec3(edge + 0.2f, -1, 0), vec3(edge + 5, 1, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjText obj;
        // the square moved back against the offset, so that it is drawn in the middle
        vec3 at = vec3() - c.offset;
        obj.line("vn 0 0 1").line("usemtl m");
        for (const vec3& p : {at + vec3(-1, -1, 0), at + vec3(1, -1, 0), at + vec3(1, 1, 0), at + vec3(-1, 1, 0)})
            obj.line(strf("v %g %g %g", p.x, p.y, p.z));
        obj.line("f 1//1 2//1 3//1").line("f 1//1 3//1 4//1");
        Model model;
        load(model, obj.text, "newmtl m\nKd 1 0 0\nbloom 1\n");
        Group& group = model.find_material("m");
        group.low = c.low - c.offset;
        group.high = c.high - c.offset;

        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50, aspect, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
        glTranslatef(c.offset.x, c.offset.y, c.offset.z);
        glColor4f(1, 1, 1, 1);
        model.draw();
        glLoadIdentity();
        EXPECT_EQ(near_color(pixel_at(scr_width / 2, scr_height / 2), {255, 255, 255}), c.drawn);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
