// test_gl_layer.cpp: scoped GL state, lights, projection helpers and the window,
// checked in a real GL ES 1.1 context by reading state and pixels back
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <stdexcept>
#include <vector>

#include "platform/gles_context_internal.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/glu.h"
#include "render/hud.h"

namespace {

bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

// GL hands matrices back column by column, so row r of column k is m[k * 4 + r]. The buffer must
// hold 16 floats.
void read_matrix(GLenum which, float* m) { glGetFloatv(which, m); }

// Compares with an absolute tolerance of 1e-5, which allows for float rounding in entries such as
// -11/9, and names the element that differs.
void expect_matrix(const float* got, const float* want)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST(GLStateTest, DisablesInOrderOnReturnAndWhenAnExceptionPasses)
{
    {
        // The inner braces end the life of state before the checks below; inside them both
        // capabilities must still be on.
        GLState state;
        state.enable(GL_TEXTURE_2D);
        state.enable(GL_BLEND);
        EXPECT_TRUE(enabled(GL_TEXTURE_2D));
        EXPECT_TRUE(enabled(GL_BLEND));
    }
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));

    // Both kinds of guard are alive when the exception is thrown. Unwinding runs their destructors
    // before EXPECT_THROW catches it, so the two checks that follow already see the state switched
    // off.
    EXPECT_THROW(
        {
            GLState state;
            state.enable(GL_DEPTH_TEST);
            GLClientState arrays;
            arrays.enable(GL_VERTEX_ARRAY);
            throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(enabled(GL_VERTEX_ARRAY));
}

// Each loop repeats a single capability, so the expected abort relies on every enable call taking
// a slot, even for a duplicate. The statements run in a child process, which leaves the GL state
// of this one alone.
TEST(GLStateDeathTest, NinthCapabilityAndFifthArrayAreBrokenInvariants)
{
    EXPECT_DEATH(
        {
            GLState state;
            for (int i = 0; i < 9; i++)
                state.enable(GL_BLEND);
        },
        "m_num_states < MAX_STATES");
    EXPECT_DEATH(
        {
            GLClientState state;
            for (int i = 0; i < 5; i++)
                state.enable(GL_VERTEX_ARRAY);
        },
        "m_num_states < MAX_STATES");
}

TEST(DrawArrayDeathTest, TrianglesNeedAMultipleOfThree)
{
    // a fresh process rather than a fork of this one and its renderer threads
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Seven vertices leave a remainder of 1 when divided by 3, so they cannot form whole
    // triangles. A line strip has no such rule, and the same array must then draw without a GL
    // error.
    Vertex v[7] = {};
    EXPECT_DEATH(draw_array(GL_TRIANGLES, v, 7), "len % 3 == 0");
    draw_array(GL_LINE_STRIP, v, 7);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(Lights, HandsOutEightAndKillKeepsLightZero)
{
    // Lights are global GL state, so the handing out has to start from a known point whatever ran
    // before.
    kill_lights();
    // Light i gets x = i and red = 0.1 * i, which makes each slot recognisable. The ninth call
    // carries x = 8 and red 0.8; had it replaced light 7, the diffuse red read below would be 0.8
    // instead of 0.7.
    for (int i = 0; i < 9; i++)
        set_light(vec3(float(i), 0, 0), color(0.1f * i, 0, 0, 1), false);
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(enabled(GL_LIGHT0 + i));
        float pos[4];
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, pos);
        EXPECT_FLOAT_EQ(pos[0], float(i));  // identity modelview: world position
        EXPECT_FLOAT_EQ(pos[3], 1.0f);      // a point light
    }
    float diffuse[4];
    glGetLightfv(GL_LIGHT0 + 7, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.7f);  // the ninth did not overwrite anything

    // Resetting also starts the handing out again at light 0, which is why the next set_light is
    // read back from GL_LIGHT0.
    kill_lights();
    EXPECT_TRUE(enabled(GL_LIGHT0));
    for (int i = 1; i < 8; i++)
        EXPECT_FALSE(enabled(GL_LIGHT0 + i));

    // With the last argument true the colour goes to the specular term alone, while diffuse and
    // ambient stay black.
    set_light(vec3(1, 2, 3), color(0.5f, 0.25f, 1, 1), true);
    float ambient[4], specular[4], attenuation;
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &attenuation);
    EXPECT_FLOAT_EQ(diffuse[0], 0);
    EXPECT_FLOAT_EQ(diffuse[3], 1);
    EXPECT_FLOAT_EQ(ambient[1], 0);
    EXPECT_FLOAT_EQ(specular[0], 0.5f);
    EXPECT_FLOAT_EQ(specular[1], 0.25f);
    EXPECT_FLOAT_EQ(attenuation, 0.00001f);

    kill_lights();
    // With the last argument false the light does get an ambient part: 0.3 for a colour of 0.5.
    set_light(vec3(), color(0.5f, 0.5f, 0.5f, 1), false);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.3f);
    kill_lights();
}

TEST(Projection, PerspectiveAndLookAtBuildTheGluMatrices)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Half of 90 degrees has a tangent of 1, so at near distance 1 the view reaches from -1 to 1
    // both ways. The depth entries are -(10 + 1) / (10 - 1) = -11/9 and -2 * 10 * 1 / (10 - 1) =
    // -20/9.
    gluPerspective(90, 1, 1, 10);
    float got[16];
    read_matrix(GL_PROJECTION_MATRIX, got);
    // glFrustum(-1, 1, -1, 1, 1, 10)
    const float frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0f / 9, -1, 0, 0, -20.0f / 9, 0};
    expect_matrix(got, frustum);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The camera looks down its own negative z, so the origin, 5 units in front of the eye, must
    // land at z = -5.
    gluLookAt(5, 0, 0, 0, 0, 0, 0, 0, 1);
    read_matrix(GL_MODELVIEW_MATRIX, got);
    // rows s = (0, 1, 0), u = (0, 0, 1), f = (1, 0, 0), then a translation by (-5, 0, 0)
    const float look[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -5, 1};
    expect_matrix(got, look);
    glLoadIdentity();
}

TEST(Projection, UnprojectInvertsTheCameraAndReportsSingularMatrices)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 640, 480};
    float x = 9, y = 9, z = 9;
    // The window centre maps to 0 in x and y, and window depth 0 maps to -1, the near end of the
    // -1 to 1 range. The outputs start at 9 so that an unwritten one shows.
    ASSERT_EQ(gluUnProject(320, 240, 0, identity, identity, viewport, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_FLOAT_EQ(z, -1);

    // a real camera: project a point with GL's matrices, then map it back
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 640.0f / 480, 0.01f, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10, -30, 15, 0, 0, 0, 0, 0, 1);
    float proj[16], model[16];
    read_matrix(GL_PROJECTION_MATRIX, proj);
    read_matrix(GL_MODELVIEW_MATRIX, model);
    glLoadIdentity();
    const float point[4] = {3, 1, -2, 1};
    float eye[4] = {}, clip[4] = {};
    // Model-view first, then projection, the order in which GL transforms a vertex.
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            eye[r] += model[k * 4 + r] * point[k];
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            clip[r] += proj[k * 4 + r] * eye[k];
    // Divides by w, then maps -1 to 1 onto the viewport's 640 by 480 pixels and, for the depth,
    // onto 0 to 1.
    float wx = (clip[0] / clip[3] + 1) / 2 * 640, wy = (clip[1] / clip[3] + 1) / 2 * 480;
    float wz = (clip[2] / clip[3] + 1) / 2;
    ASSERT_EQ(gluUnProject(wx, wy, wz, model, proj, viewport, &x, &y, &z), 1);
    // The point lies about 36 units ahead with the near plane at 0.01, so wz is about 0.9997. One
    // float step there moves the result by nearly 0.008 along the view line, hence the wide
    // tolerance.
    EXPECT_NEAR(x, 3, 1e-2);
    EXPECT_NEAR(y, 1, 1e-2);
    EXPECT_NEAR(z, -2, 1e-2);

    const float zeros[16] = {};
    // A marker value: the all-zero matrices have no inverse, and the failed call must leave it in
    // place.
    x = 7;
    EXPECT_EQ(gluUnProject(1, 1, 0, zeros, zeros, viewport, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);  // outputs untouched
}

TEST(Window, DrawArrayRendersAndResizeKeepsTextures)
{
    // Needs the window at its starting size, so no earlier test may resize it. The resize below
    // stays in force for the tests that run later in the process.
    EXPECT_EQ(scr_width, 1024);
    EXPECT_EQ(scr_height, 768);

    GLuint texture;
    // Created before the resize, so that finding it afterwards shows that the GL objects outlived
    // the change of window.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char red[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);

    // a resize arrives as an event; get_event recreates the window and swallows it
    SDL_Event resize;
    resize.type = SDL_VIDEORESIZE;
    resize.resize.w = 640;
    resize.resize.h = 480;
    SDL_PushEvent(&resize);
    SDL_Event event;
    while (get_event(&event)) {
        EXPECT_NE(event.type, SDL_VIDEORESIZE);
    }
    EXPECT_EQ(scr_width, 640);
    EXPECT_EQ(scr_height, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_TRUE(glIsTexture(texture));

    // a textured quad over the whole screen, drawn through draw_array
    glClearColor(0, 0, 1, 1);
    // Cleared to blue so that the pixel read back tells the cases apart: red 255 with blue 0 can
    // only come from the textured quad.
    glClear(GL_COLOR_BUFFER_BIT);
    hud_matrix();
    Vertex quad[6] = {};
    const float corners[6][2] = {{0, 0}, {0, 480}, {640, 0}, {0, 480}, {640, 480}, {640, 0}};
    for (int i = 0; i < 6; i++)
        quad[i].pos = vec3(corners[i][0], corners[i][1], 0);
    {
        GLState state;
        state.enable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        draw_array(GL_TRIANGLES, quad, 6);
    }
    unsigned char pixel[4];
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    flush_gl();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

TEST(Window, GetEventKeepsWhereThePointerWasLast)
{
    SDL_Event event;
    // Empties the queue first, so that events left over from window handling do not count or move
    // the pointer later.
    while (get_event(&event)) {
    }
    SDL_Event events[3] = {};
    events[0].type = SDL_MOUSEMOTION;
    events[0].motion.x = 100;
    events[0].motion.y = 50;
    events[1].type = SDL_MOUSEBUTTONDOWN;
    events[1].button.button = SDL_BUTTON_LEFT;
    events[1].button.x = 300;
    events[1].button.y = 40;
    events[2].type = SDL_KEYDOWN;  // a key leaves the pointer where it is
    events[2].key.keysym.sym = SDLK_a;
    for (SDL_Event& e : events)
        SDL_PushEvent(&e);
    int returned = 0;
    while (get_event(&event))
        returned++;
    // At least rather than exactly three, because the window system may add events of its own.
    EXPECT_GE(returned, 3) << "the pointer events are handed on all the same";
    // The button press at (300, 40) comes after the motion to (100, 50), so its position is the
    // one kept.
    EXPECT_EQ(pointer_position().x, 300);
    EXPECT_EQ(pointer_position().y, 40);
}

TEST(Window, DepthBufferOfTheContextIs24Bits)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLint id = 0, depth = 0, count = 0;
    ASSERT_TRUE(eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &id));
    // EGL matches on the id alone when one is given, so this finds exactly the config the current
    // context was made with.
    const EGLint by_id[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config;
    ASSERT_TRUE(eglChooseConfig(display, by_id, &config, 1, &count));
    ASSERT_EQ(count, 1);
    eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth);
    EXPECT_GE(depth, SDL_GLES_DEEP_DEPTH_BITS);
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_GE(bits, SDL_GLES_DEEP_DEPTH_BITS);

    // Two walls one unit apart, 100 units away, with the near plane at 0.01:
    // 16 bits give both the same depth there and the far wall, drawn first, wins.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Depths 100 and 101 end up about 0.01 * (1/100 - 1/101), or 0.000001, apart. That is less
    // than a tenth of a 16-bit step but about 16 steps of a 24-bit buffer.
    gluPerspective(45, float(scr_width) / float(scr_height), 0.01f, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        const float walls[2][4] = {{-101, 1, 0, 0}, {-100, 0, 1, 0}};  // z, then the colour
        for (const auto& wall : walls) {
            glColor4f(wall[1], wall[2], wall[3], 1);
            Vertex quad[6] = {};
            const float corners[6][2] = {{-50, -50}, {50, -50}, {-50, 50}, {-50, 50}, {50, -50}, {50, 50}};
            for (int i = 0; i < 6; i++)
                quad[i].pos = vec3(corners[i][0], corners[i][1], wall[0]);
            draw_array(GL_TRIANGLES, quad, 6);
        }
    }
    // The current colour outlives the draw calls, so white is put back to keep later drawing
    // untinted.
    glColor4f(1, 1, 1, 1);
    unsigned char pixel[4];
    glReadPixels(scr_width / 2, scr_height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255) << "the nearer wall is hidden by the one behind it";
}

TEST(Window, ConfigChoiceKeepsTheVisualAndTakesTheDeepestDepthOffered)
{
    // The two ids only have to differ; they stand for the window's visual and some other one.
    const unsigned WINDOW = 33, OTHER = 34;
    struct Case {
        const char* what;
        std::vector<SDL_GLES_ConfigTraits> configs;  // in EGL's order: smaller depths first
        int picked;
    };
    // The first case expects index 1 although index 2 offers 32 bits: the first config with the
    // window's visual and 24 bits wins. Failing that, a 16-bit config with the right visual beats
    // a deeper one with another visual, and with no matching visual the choice falls back to index
    // 0.
    const Case cases[] = {
        {"24 bits offered", {{16, WINDOW}, {24, WINDOW}, {32, WINDOW}}, 1},
        {"only 16 bits for the window", {{16, OTHER}, {16, WINDOW}, {24, OTHER}}, 1},
        {"no depth buffer deep enough anywhere", {{16, OTHER}, {16, WINDOW}}, 1},
        {"the visual before the depth", {{24, OTHER}, {16, WINDOW}, {24, WINDOW}}, 2},
        {"no config for the window's visual", {{16, OTHER}, {24, OTHER}}, 0},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT line, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SDL_GLES_PickConfig(c.configs.data(), int(c.configs.size()), WINDOW), c.picked);
    }
}
