// test_play_draw.cpp: the play screen's controls and read-outs read back as
// pixels, and the scene's camera matrices and profile graph
#include "render/glu.h"
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace play_state;

namespace {

// A channel may differ by less than 0.06, about 15 steps of 255, so rounding and slight blending
// pass; alpha is not compared.
bool near(color c, float r, float g, float b)
{
    return std::fabs(c.r - r) < 0.06f && std::fabs(c.g - g) < 0.06f && std::fabs(c.b - b) < 0.06f;
}

bool is_black(color c) { return near(c, 0, 0, 0); }

// something is drawn in the w x h pixels at (x, y), y down
bool drawn_in(int x, int y, int w, int h)
{
    std::vector<unsigned char> p(size_t(w) * h * 4);
    // glReadPixels counts rows from the bottom, so the block starts at its lowest row: y 10 and h
    // 32 in a window 768 high give 768 - 10 - 32 = 726.
    glReadPixels(x, scr_height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    for (size_t i = 0; i < p.size(); i += 4)
        if (p[i] > 10 || p[i + 1] > 10 || p[i + 2] > 10)
            return true;
    return false;
}

// The tests set the play state directly, draw without running an update, and read the result back
// from the colour buffer or the recorded matrices.
class PlayDraw : public testing::Test {
protected:
    void SetUp() override
    {
        PlayData::get();
        // the layout under test is the game's window size
        if (scr_width != 1024 || scr_height != 768) {
            // open_window takes no arguments, so the size has to be in these globals before the
            // call.
            scr_width = 1024;
            scr_height = 768;
            open_window();
        }
        start_game();
        level = &levels[0];
        start_level();
        // At rest the controls stand where the tests sample them; a value of 74 would hold them
        // outside the window.
        ui_anim = Spring<float>();
    }
    void TearDown() override { kill_sounds(); }

    // Only the controls are drawn, over a buffer cleared to black, so a sampled pixel that none of
    // them covers reads as black. hud_matrix comes before draw_ui, as in play_frame.
    static void draw_controls()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        hud_matrix();
        draw_ui();
    }
};

}  // namespace

TEST_F(PlayDraw, MotorControlShowsStopWhileTheMotorRuns)
{
    int x = 60, y = scr_height - 40;
    draw_controls();
    EXPECT_TRUE(near(pixel_at(x, y), 0, 200 / 255.f, 0)) << "start";
    motor_on = true;
    draw_controls();
    EXPECT_TRUE(near(pixel_at(x, y), 200 / 255.f, 0, 0)) << "stop";
    // Nothing is redrawn after this, so the shop control is read from the frame in which the motor
    // ran.
    motor_on = false;
    EXPECT_TRUE(near(pixel_at(scr_width - 60, y), 0, 0, 200 / 255.f)) << "shop";
}

TEST_F(PlayDraw, ControlsSlideInFromTheEdges)
{
    // The bottom controls reach 74 pixels up from the window's lower edge, so an offset of 74
    // takes them just out of view.
    ui_anim.value = 74;
    draw_controls();
    EXPECT_TRUE(is_black(pixel_at(60, scr_height - 40))) << "bottom row below the window";
    EXPECT_FALSE(drawn_in(10, 0, 60, 10)) << "clock above the window";
    EXPECT_FALSE(drawn_in(10, 10, 60, 32));
    ui_anim.value = 0;
    draw_controls();
    EXPECT_TRUE(drawn_in(10, 10, 60, 32)) << "clock";
    EXPECT_TRUE(drawn_in(scr_width - 130, 10, 120, 32)) << "game score";
    EXPECT_TRUE(drawn_in(scr_width - 110, 52, 100, 32)) << "shape score";
}

TEST_F(PlayDraw, OnlyOccupiedSlotsShowTheirIcon)
{
    // The new game already fills slot 0. chisels[1] shows the same icon colour as that slot,
    // chisels[10] the colour of lightsaber_icon.png.
    inventory[2] = &chisels[1];
    inventory[6] = &chisels[10];
    draw_controls();
    const float basic[3] = {10 / 255.f, 100 / 255.f, 100 / 255.f};
    const float saber[3] = {150 / 255.f, 150 / 255.f, 50 / 255.f};
    for (int i = 0; i < NUM_BLADES; i++) {
        // Slots are 80 pixels apart from x 200 and the sample is 40 pixels in, so slot 6 is read
        // at 200 + 480 + 40 = 720.
        color c = pixel_at(200 + 80 * i + 40, 10 + 40);
        SCOPED_TRACE(i);
        if (i == 0 || i == 2)
            EXPECT_TRUE(near(c, basic[0], basic[1], basic[2]));
        else if (i == 6)
            EXPECT_TRUE(near(c, saber[0], saber[1], saber[2]));
        else
            EXPECT_TRUE(is_black(c));
    }
}

TEST_F(PlayDraw, EndGameQuestionOnlyWhileAsked)
{
    // endgame.png is 256 wide and centred, so its left edge is at 1024 / 2 - 128 = 384 and the
    // sample lies 10 pixels inside it.
    int x = scr_width / 2 - 128 + 10, y = scr_height / 2 + 10;
    draw_controls();
    EXPECT_TRUE(is_black(pixel_at(x, y)));
    endgame = true;
    draw_controls();
    EXPECT_TRUE(near(pixel_at(x, y), 200 / 255.f, 200 / 255.f, 0));
}

TEST_F(PlayDraw, HeatBarGrowsInItsFrame)
{
    int y = scr_height - 50 + 15;
    stress[0] = 0;
    draw_controls();
    EXPECT_TRUE(is_black(pixel_at(205, y))) << "no heat, no bar";
    // The frame starts at x 200, so its far end falls on the border between pixels 349 and 350;
    // either one may carry the line.
    bool frame_end = !is_black(pixel_at(349, y)) || !is_black(pixel_at(350, y));
    EXPECT_TRUE(frame_end) << "the frame of max_stress 5 is 150 pixels long";
    EXPECT_TRUE(is_black(pixel_at(300, y)));

    // Heat 2 of 5 fills 150 x 2 / 5 = 60 pixels, from 200 to 260: 257 is still in the bar and 265
    // is past it.
    stress[0] = 2;
    draw_controls();
    color left = pixel_at(202, y);
    EXPECT_TRUE(near(left, 1, 1, 0)) << "yellow at the cold end";
    color right = pixel_at(257, y);
    // Green falls from 1 at the cold end to 1 - 2 / 5 = 0.6 at the hot end. Pixel 257 is 57 / 60 =
    // 0.95 of the way along, which leaves 0.6 + 0.4 x 0.05 = 0.62.
    EXPECT_NEAR(right.g, 0.6f + 0.4f * 0.05f, 0.06f) << "towards red at the hot end";
    EXPECT_TRUE(is_black(pixel_at(265, y)));
    EXPECT_TRUE(near(pixel_at(scr_width - 60, scr_height - 40), 0, 0, 200 / 255.f))
        << "controls after the bar keep their colours";
}

TEST_F(PlayDraw, SceneRecordsItsCameraForThePointer)
{
    camera_anim.value = vec3(0, -30, 10);
    draw_scene(false);
    float want[16];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, float(scr_width) / float(scr_height), 0.01f, 1000);
    glGetFloatv(GL_PROJECTION_MATRIX, want);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(projMatrix[i], want[i]);
    // the look-at point (scroll, 0, 0) lands at the middle of the view
    float z = 0;
    // The matrix is column-major, so c * 4 + 2 walks the row that gives eye-space z. The point is
    // (0, 0, 0, 1), so only element 14 counts, and it is minus the eye's distance: sqrt(900 + 100)
    // = 31.62.
    for (int c = 0; c < 4; c++)
        z += modelMatrix[c * 4 + 2] * (c == 3 ? 1 : 0);
    EXPECT_NEAR(z, -std::sqrt(30.f * 30 + 10 * 10), 0.01f);
    // The expected matrix was built in projection mode; go back to modelview for whatever draws
    // next.
    glMatrixMode(GL_MODELVIEW);
}

TEST(PlayDrawFirstLevel, TheSceneAndTheChiselEachLoadTheLightsaberWhenTheLevelStarts)
{
    // a fresh process, where nothing has drawn the scene or a chisel yet: the
    // first level start loads what the first frame draws, and that frame
    // loads nothing more
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result leaves the child process as its exit code: the number of lightsaber loads printed
    // at level start, plus 100 if the two frames printed anything, so a late load cannot pass for
    // the right count.
    auto loads = [] {
        PlayData::get();
        start_game();
        level = &levels[0];
        testing::internal::CaptureStdout();
        start_level();
        std::string at_start = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        draw_scene(false);
        draw_scene(false);
        std::string drawing = testing::internal::GetCapturedStdout();
        const std::string block = "loaded lightsaber.obj\n  1 groups\n  glow: 1 lights, 1.00\n";
        int count = 0;
        for (size_t at = at_start.find(block); at != std::string::npos; at = at_start.find(block, at + 1))
            count++;
        return drawing.empty() ? count : 100 + count;
    };
    // The threadsafe style runs the test program again for the child, which is what makes the
    // process fresh.
    EXPECT_EXIT(exit(loads()), testing::ExitedWithCode(2), "");
}

TEST_F(PlayDraw, ProfileGraphFloatsAboveTheAxis)
{
    vec3 graph[PROFILE_LENGTH];
    // Heights are 8 + 6 x radius: uncut wood at 0.5 gives 11, and a groove at 0.3 gives 9.8.
    build_profile_graph(cut_profile, graph);
    for (int i : {0, 100, 511}) {
        EXPECT_FLOAT_EQ(graph[i].x, float(i * 0.1));
        EXPECT_EQ(graph[i].y, 0);
        EXPECT_FLOAT_EQ(graph[i].z, 8 + 6 * 0.5f);
    }
    build_profile_graph(current_shape, graph);
    EXPECT_FLOAT_EQ(graph[80].z, 8 + 6 * 0.3f) << "the target dips at its grooves";
}

TEST_F(PlayDraw, BrokenWoodAndFlyingChiselDrawAtEveryStage)
{
    // a break at either end draws one empty piece; every stage of the flights draws
    for (float x : {-25.6f, 0.f, 25.6f}) {
        blade_x = x;
        explosion = true;
        overheated = true;
        for (float t : {0.f, 1.5f, 3.f}) {
            wood_fly = t;
            chisel_fly = t;
            draw_scene(false);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    // The slot and blade_num are set before switch_blade is called. The lightsaber's material
    // loads with a light, so this frame has a blade that glows.
    blade_num = 6;
    inventory[6] = &chisels[10];
    switch_blade();
    draw_scene(false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "the frame's lights are switched off after it";
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// In a fresh process, where the first level start prepares the renderer: it
// fills no pixel and leaves the lights, the capabilities and the matrices as
// they were. Exits with the number of faults found.
TEST(ScenePreparation, TheFirstLevelStartDrawsNothingAndLeavesTheStateAsItWas)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto faults = [] {
        PlayData::get();
        start_game();
        level = &levels[0];
        // Blue, not black, so that black pixels drawn during the level start show up too.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Neither matrix is the identity, so a glLoadIdentity left behind is noticed.
        gluPerspective(50, float(scr_width) / float(scr_height), 0.01f, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, -30, 10, 0, 0, 0, 0, 0, 1);
        float projection[16], modelview[16], after[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

        start_level();
        int count = 0;
        std::vector<unsigned char> p(size_t(scr_width) * scr_height * 4);
        glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        for (size_t i = 0; i < p.size(); i += 4)
            if (!(p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 255)) {
                // One stray pixel or many count as a single fault. The total then reaches 13 at
                // most, well inside the 8 bits of an exit code, so faults cannot wrap round to 0.
                count++;
                break;
            }
        for (GLenum cap : {GLenum(GL_LIGHT1), GLenum(GL_LIGHT7), GLenum(GL_LIGHTING), GLenum(GL_DEPTH_TEST),
                           GLenum(GL_BLEND), GLenum(GL_TEXTURE_2D)})
            count += glIsEnabled(cap);
        GLboolean depth_writes = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
        count += !depth_writes;
        GLint mode = 0, depth = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // A depth of 1 means that no pushed projection matrix was left on the stack.
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        count += mode != GL_MODELVIEW;
        count += depth != 1;
        glGetFloatv(GL_PROJECTION_MATRIX, after);
        // memcmp asks for the same bits, so a matrix brought back by inverse steps could fail on
        // rounding alone.
        count += memcmp(after, projection, sizeof after) != 0;
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        count += memcmp(after, modelview, sizeof after) != 0;
        count += glGetError() != GL_NO_ERROR;
        return count;
    };
    EXPECT_EXIT(exit(faults()), testing::ExitedWithCode(0), "");
}
