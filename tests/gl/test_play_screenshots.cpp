// test_play_screenshots.cpp: the play screen and the shop played with the
// game's real data files, saved as play.png and shop.png in the build
// directory for the README, and the blank on the lathe judged as timber
// (skipped while data/ lacks the models)
#include <GLES/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "render/workshop.h"
#include "screens/shop_internal.h"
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

// Into the checkout's data directory, at 1024 x 768, with the font and the
// shared models loaded from there; false when data/ lacks the models.
bool enter_real_data()
{
    std::string data = env("ZINDREL_SOURCE") + "/data";
    if (env("ZINDREL_SOURCE").empty() || access((data + "/room.obj").c_str(), R_OK) != 0 ||
        chdir(data.c_str()) != 0)
        return false;
    if (scr_width != 1024 || scr_height != 768) {
        scr_width = 1024;
        scr_height = 768;
        open_window();
    }
    load_shared_game_data("Vera.ttf");
    return true;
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
    std::string out = env("ZINDREL_BUILD");
    if (!enter_real_data())
        GTEST_SKIP() << "no game data in " << env("ZINDREL_SOURCE") << "/data";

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

namespace {

// Luminance (0 to 255) of the frame's pixels in the box from (x0, y0) to
// (x1, y1), window pixels y down, row by row; and the box's mean saturation.
struct Box {
    Box(int left, int top, int right, int bottom) : x0(left), y0(top), x1(right), y1(bottom) {}
    int x0, y0, x1, y1;
    std::vector<float> lum;
    float saturation = 0;
    void read()
    {
        int w = x1 - x0, h = y1 - y0;
        std::vector<unsigned char> p(size_t(w) * h * 4);
        glReadPixels(x0, scr_height - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        lum.assign(size_t(w) * h, 0);
        double s = 0;
        for (int i = 0; i < w * h; i++) {
            const unsigned char* c = &p[size_t(i) * 4];
            int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
            s += hi > 0 ? double(hi - lo) / hi : 0;
            // rows from the top
            int row = h - 1 - i / w;
            lum[size_t(row) * w + i % w] = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
        }
        saturation = float(s / (w * h));
    }
    // each row's mean luminance: what runs along the piece
    std::vector<float> rows() const
    {
        int w = x1 - x0, h = y1 - y0;
        std::vector<float> row(h, 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                row[y] += lum[size_t(y) * w + x] / w;
        return row;
    }
    // grain along the piece: how far each row's mean lies from the mean of the
    // nine rows around it (the lamps' shading varies slower)
    float grain() const
    {
        std::vector<float> row = rows();
        double sum = 0;
        for (size_t y = 4; y + 4 < row.size(); y++) {
            float around = 0;
            for (int d = -4; d <= 4; d++)
                around += row[y + d] / 9;
            sum += std::fabs(row[y] - around);
        }
        return float(sum / (row.size() - 8));
    }
};

}  // namespace

// The blank at the start camera in the workshop's light: muted timber, with
// grain along it (which is what shows the piece turning).
TEST(PlayScreenshots, BlankLooksLikeTimberWithGrain)
{
    if (!enter_real_data())
        GTEST_SKIP() << "no game data in " << env("ZINDREL_SOURCE") << "/data";
    start_game();
    level = &levels[0];
    start_level();
    camera_x = -1.5707964f;
    camera_y = 0.5235988f;
    camera_dist = 30;
    mouse_pos = vec2(scr_width / 2, scr_height / 2);
    for (int i = 0; i < 80; i++)
        update_game_dt(FRAME);
    // the left half of the piece, clear of the chisel in the middle
    Box wood(100, scr_height / 2 - 40, 400, scr_height / 2 + 40);
    play_frame(0);
    wood.read();
    EXPECT_LT(wood.saturation, 0.55f) << "orange rather than timber";
    EXPECT_GT(wood.grain(), 6) << "no grain to be seen";
    kill_sounds();
    kill_particles();
}
