// test_scene_culling.cpp: the workshop drawn with the game's data from the
// cameras the game reaches, read back byte for byte with the model groups left
// out of the view and with every group drawn (skipped while data/ lacks the models)
#include <GLES/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/gl_fixtures.h"
#include "render/glu.h"
#include "screens/shop_internal.h"
#include "test_play_fixture.h"

using namespace play_state;

namespace {

// Into the checkout's data directory, at the handheld's 800 x 480, with the
// shared models loaded from there; false when data/ lacks the models.
bool enter_real_data()
{
    const char* source = getenv("ZINDREL_SOURCE");
    std::string data = std::string(source ? source : "") + "/data";
    if (!source || access((data + "/room.obj").c_str(), R_OK) != 0 || chdir(data.c_str()) != 0)
        return false;
    if (scr_width != 800 || scr_height != 480) {
        scr_width = 800;
        scr_height = 480;
        open_window();
    }
    play_fixture::load_shared_game_data("Vera.ttf");
    return true;
}

Pixels read_back()
{
    Pixels pixels(size_t(scr_width) * scr_height * 4);
    glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Every group of the shared models with a box that holds all space, so that
// none is left out, for as long as it lives; the boxes are put back after.
class EveryGroupDrawn {
public:
    EveryGroupDrawn()
    {
        for (Model* model : {&room, &vrondel, &akseli, &support})
            for (auto& entry : model->groups) {
                m_kept.push_back({&entry.second, entry.second.low, entry.second.high});
                entry.second.low = vec3(-1e30f, -1e30f, -1e30f);
                entry.second.high = vec3(1e30f, 1e30f, 1e30f);
            }
    }
    ~EveryGroupDrawn()
    {
        for (const Kept& k : m_kept) {
            k.group->low = k.low;
            k.group->high = k.high;
        }
    }

private:
    struct Kept {
        Group* group;
        vec3 low, high;
    };
    std::vector<Kept> m_kept;
};

// the picture drawn by `draw` with groups left out and with every group drawn:
// the number of pixels that differ, and the pixels that show anything
struct Comparison {
    int differing = 0;
    int drawn = 0;
};

template <class Draw> Comparison compare(Draw draw)
{
    glClearColor(0, 0, 1, 1);
    draw();
    Pixels culled = read_back();
    Pixels whole;
    {
        EveryGroupDrawn all;
        draw();
        whole = read_back();
    }
    Comparison c;
    c.differing = culled == whole ? 0 : std::max(differing_pixels(culled, whole), 1);
    c.drawn = pixels_over_blue(whole);
    return c;
}

void expect_same(const Comparison& c)
{
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.drawn, 800 * 480 / 2) << "the workshop fills the view";
}

class SceneCulling : public testing::Test {
protected:
    void SetUp() override
    {
        if (!enter_real_data())
            GTEST_SKIP() << "no game data";
        start_game();
        level = &levels[0];
        start_level();
        walking = false;
        mouse_pos = vec2(scr_width / 2, scr_height / 2);
        // the first scene prepares the renderer; the pictures come after it
        draw_scene(false);
    }
    void TearDown() override
    {
        walking = false;
        kill_sounds();
        kill_particles();
    }
};

}  // namespace

// Round the lathe at every height the orbit allows, near, far, and so far
// that the eye stops at the walls, the floor and the beams.
TEST_F(SceneCulling, OrbitAroundTheLathe)
{
    const float elevations[] = {-1.47f, -0.6f, 0, 0.52f, 1.1f, 1.47f};
    const float distances[] = {12, 30, 90, 1000};
    int k = 0;
    for (float elevation : elevations)
        for (float distance : distances)
            for (int a = 0; a < 8; a++, k++) {
                float azimuth = float(a * M_PI / 4 + 0.3 * elevation);
                scroll = float((k % 5 - 2) * 12.8);
                camera_anim.value = orbit_eye(scroll, azimuth, elevation, distance);
                SCOPED_TRACE(strf("azimuth %g elevation %g distance %g", azimuth, elevation, distance));
                expect_same(compare([] { draw_scene(false); }));
            }
}

// The walker's eye at the room's corners and in its middle, turned every way.
TEST_F(SceneCulling, WalkingThroughTheWorkshop)
{
    walking = true;
    const vec3 places[] = {vec3(-230, -215, 0), vec3(110, -215, 0), vec3(-230, 90, 0), vec3(110, 90, 0),
                           vec3(-60, -60, 0), vec3(-150, 0, 0)};
    const float pitches[] = {-1.2f, -0.3f, 0.4f, 1.3f};
    for (const vec3& place : places)
        for (float pitch : pitches)
            for (int a = 0; a < 8; a++) {
                walk_pos = place;
                camera_x = float(a * M_PI / 4);
                camera_y = pitch;
                SCOPED_TRACE(strf("at (%g, %g) turned %g, pitch %g", place.x, place.y, camera_x, pitch));
                expect_same(compare([] { draw_scene(false); }));
            }
}

// The shop's camera on its way in, at rest, and on its way out.
TEST_F(SceneCulling, TheShopsCamera)
{
    open_shop();
    for (int frame = 0; frame < 60; frame++) {
        if (frame == 40)
            shop_state::leaving = true;
        update_shop(0.05f);
        if (frame % 4 == 0) {
            SCOPED_TRACE(frame);
            expect_same(compare([] { draw_shop(); }));
        }
    }
}

// The menu's view of the lathe as it turns about the vertical axis: the same
// as its eye and look-at point going round the other way.
TEST_F(SceneCulling, TheMenusLathe)
{
    const vec3 eye(-50, -200, -90), center(-50, 0, -50);
    for (int angle = 0; angle < 360; angle += 20) {
        SCOPED_TRACE(angle);
        float c = std::cos(angle * float(M_PI) / 180), s = std::sin(angle * float(M_PI) / 180);
        auto turned = [c, s](const vec3& p) { return vec3(c * p.x + s * p.y, c * p.y - s * p.x, p.z); };
        vec3 e = turned(eye), at = turned(center);
        Comparison result = compare([e, at] {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(45, float(scr_width) / float(scr_height), 0.01f, 500);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(e.x, e.y, e.z, at.x, at.y, at.z, 0, 0, 1);
            set_light(e + vec3(0, 0, 130), white_color, false);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            GLState state;
            state.enable(GL_DEPTH_TEST);
            for (const Model* model : {&vrondel, &akseli, &support})
                model->draw();
            kill_lights();
        });
        EXPECT_EQ(result.differing, 0);
        EXPECT_GT(result.drawn, 20000) << "the lathe in the middle of the view";
    }
}
