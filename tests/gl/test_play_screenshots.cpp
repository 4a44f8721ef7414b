// test_play_screenshots.cpp: the play screen and the shop played with the
// game's real data files, saved as play.png and shop.png in the build
// directory for the README (skipped while data/ lacks the models)
#include <GLES/gl.h>
#include <unistd.h>

#include <set>

#include "shop_internal.h"
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace play_state;

namespace {

const float FRAME = 0.05f;  // seconds
// Frames drawn before a screenshot. The others only step the simulation: the
// pictures are the same, and rendering 1024 x 768 in software is what costs.
const int DRAWN_FRAMES = 3;

std::string env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

// distinct colours among a grid of samples of the frame: a real scene has many
int colours_on_screen()
{
    std::set<int> seen;
    for (int y = 10; y < scr_height; y += 37)
        for (int x = 10; x < scr_width; x += 41) {
            color c = pixel_at(x, y);
            seen.insert(int(c.r * 15) * 256 + int(c.g * 15) * 16 + int(c.b * 15));
        }
    return int(seen.size());
}

// Frame i of n on the play screen, drawn among the last few. The pointer is
// unprojected with the camera of the last drawn frame, so a phase that moves
// the camera ends with drawn frames before the pointer is used.
void play_frame_of(int i, int n)
{
    if (i < n - DRAWN_FRAMES)
        update_game_dt(FRAME);
    else
        play_frame(FRAME);
}

}  // namespace

TEST(PlayScreenshots, PlayScreenAndShopWithTheRealData)
{
    std::string data = env("ZINDREL_SOURCE") + "/data", out = env("ZINDREL_BUILD");
    if (env("ZINDREL_SOURCE").empty() || access((data + "/room.obj").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no game data in " << data;
    ASSERT_EQ(chdir(data.c_str()), 0);
    if (scr_width != 1024 || scr_height != 768) {
        scr_width = 1024;
        scr_height = 768;
        open_window();
    }
    load_shared_game_data("Vera.ttf");

    start_game();
    inventory[2] = &chisels[1];
    inventory[5] = &chisels[4];
    level = &levels[0];
    start_level();
    score = 1840;
    mouse_pos = vec2(scr_width / 2, scr_height / 2);
    // a step back from the lathe with the wheel shows more of the workshop
    camera_dist = 30;
    for (int i = 0; i < 3; i++)
        play_event(button_event(SDL_BUTTON_WHEELDOWN, scr_width / 2, scr_height / 2));
    for (int i = 0; i < 60; i++)
        play_frame_of(i, 60);
    play_event(key_event(SDLK_SPACE));
    for (int i = 0; i < 20; i++)
        play_frame_of(i, 20);
    stress[0] = 3.5f;
    play_event(button_event(SDL_BUTTON_LEFT, 430, 400));
    for (int i = 0; i < 30; i++) {
        play_event(motion_event(430 + 3 * i, 400, 3, 0, SDL_BUTTON(SDL_BUTTON_LEFT)));
        play_frame_of(i, 30);
    }
    EXPECT_GT(shape_score[0], 0);
    EXPECT_GT(colours_on_screen(), 20);
    if (!out.empty())
        save_screenshot(out + "/play.png");
    play_event(button_event(SDL_BUTTON_LEFT, 520, 400, false));

    score = 2600;
    shop_state::scroll = 0;
    open_shop();
    for (int i = 0; i < 40; i++) {
        if (i == 20) {
            SDL_Event over = motion_event(int(column_x(1) + 60), scr_height / 2, 0, 0, 0);
            shop_event(&over);
        }
        update_shop(FRAME);
        // the hovered chisel rises as it is drawn
        if (i >= 20)
            draw_shop();
    }
    EXPECT_GT(colours_on_screen(), 20);
    if (!out.empty())
        save_screenshot(out + "/shop.png");
    kill_sounds();
    kill_particles();
}
