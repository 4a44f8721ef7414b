// test_play_game.cpp: the play screen played through its own events and
// frames: turning and banking a piece, breaking the wood, overheating a
// chisel, the pointer taken over from other screens, the shop from the
// control and by walking, and ending the game
#include "screens/shop_internal.h"
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace play_state;

namespace {

// Plays the play screen as a player would: key, button and motion events go in through play_event,
// and time passes only as play_frame is stepped. The fixture starts level one for each test, lets
// the camera settle, and aims the pointer by projecting a world point with the matrices of a
// freshly drawn frame. Results are read from the play_state globals, which the tests also write to
// set up a situation. The shop and the quit question read SDL's queue themselves, so their events
// must be pushed before the call or frame that opens them.
const float FRAME = 0.05f;  // seconds

class PlayGame : public testing::Test {
protected:
    void SetUp() override
    {
        PlayData::get();
        start_level_one();
        // the camera drifts in and settles before the pointer is aimed
        frames(3);
    }
    void TearDown() override
    {
        end_cutting();
        kill_sounds();
        kill_particles();
    }

    static void frames(float seconds)
    {
        // A time that is no multiple of FRAME is rounded up: 0.12 runs three frames, at t = 0,
        // 0.05 and 0.1.
        for (float t = 0; t < seconds; t += FRAME) {
            play_frame(FRAME);
        }
    }
    // run frames until cond holds, at most seconds; true when it held
    template <class F> static bool frames_until(F cond, float seconds)
    {
        // The condition is tested before each frame, so one that already holds costs no frame; the
        // final call covers the last frame run.
        for (float t = 0; t < seconds && !cond(); t += FRAME) {
            play_frame(FRAME);
        }
        return cond();
    }
    static void send(const SDL_Event& e) { play_event(e); }
    static void drain_events()
    {
        SDL_Event event;
        while (get_event(&event)) {
        }
    }
    // an event taken by a screen before the play screen, as it takes them
    static void other_screen_takes(SDL_Event e)
    {
        // Goes through SDL's queue and get_event instead of play_event, so the play screen's own
        // handler does not see it.
        SDL_PushEvent(&e);
        drain_events();
    }
    static void press(SDLKey key)
    {
        send(key_event(key));
        send(key_event(key, false));
    }
    // the pointer over the place on the axis where world point p shows
    static void point_at(vec3 p)
    {
        // The middle of the window is clear of the scroll borders, and the frame drawn there
        // leaves matrices that match the present camera.
        mouse_pos = vec2(scr_width / 2, scr_height / 2);
        play_frame(FRAME);
        float in[4] = {p.x, p.y, p.z, 1}, eye[4] = {}, clip[4] = {};
        // The matrices are stored by columns: row r, column c is element c * 4 + r.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                eye[r] += modelMatrix[c * 4 + r] * in[c];
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                clip[r] += projMatrix[c * 4 + r] * eye[c];
        // Dividing by w gives -1 to 1, which is spread over the window, with y turned over because
        // pixels count downwards. At a height of 768, a y of 0.5 becomes 768 - 576 = 192.
        int x = int((clip[0] / clip[3] + 1) / 2 * scr_width);
        int y = scr_height - int((clip[1] / clip[3] + 1) / 2 * scr_height);
        send(motion_event(x, y, 0, 0, 0));
    }
    static void start_motor()
    {
        // The blank has to drop into place before the motor is started. A failing ASSERT here only
        // returns from this helper, and the calling test goes on.
        ASSERT_TRUE(frames_until([] { return wood_raise.value < 0.1; }, 5));
        press(SDLK_SPACE);
        ASSERT_TRUE(motor_on);
        frames(1);
    }
    static void cut_for(float seconds)
    {
        send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y)));
        frames(seconds);
        send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y), false));
    }
};

}  // namespace

TEST_F(PlayGame, APieceIsTurnedStoppedLiftedAndBankedWithACoin)
{
    // where the first target is cut down to 0.3
    point_at(vec3(0, 0, 0));
    start_motor();
    send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y)));
    EXPECT_TRUE(cutting);
    frames(1.5f);
    EXPECT_NEAR(blade_x, 0, 0.3f);
    // The profile has ten samples per unit of length, starting at x = -25.6, so a chisel at x = 0
    // cuts at sample 256.
    int sample = int((blade_x + 25.6f) * 10);
    EXPECT_LT(cut_profile[sample], 0.45f) << "the chisel took wood off";
    EXPECT_GT(cut_profile[sample], 0.3f);
    send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y), false));
    EXPECT_FALSE(cutting);
    // Noted before the motor stops, because the score must grow by just this amount once the piece
    // is banked.
    int earned = shape_score[0];
    EXPECT_GT(earned, 0);

    press(SDLK_SPACE);
    EXPECT_FALSE(motor_on);
    // Silences what has sounded so far, so that the mix checked below holds only what starts from
    // here on.
    kill_sounds();
    ASSERT_TRUE(frames_until([] { return shape_num == 1; }, 10)) << "lifted off and banked";
    EXPECT_EQ(score, earned);
    Sound coin;
    load_mpeg(&coin, "coin.mp3");
    // The division drops the remainder: 250 points ring 1 + 1 = 2 times.
    EXPECT_EQ(plays_in_mix(coin, 8), 1 + earned / 200);
    EXPECT_GT(wood_raise.value, 10) << "the next blank drops in";
    // The sample that was cut is back at 0.5, the radius of an uncut blank.
    EXPECT_EQ(cut_profile[sample], 0.5f);
}

TEST_F(PlayGame, WoodCutThroughBreaksAndTheNextBlankFollows)
{
    // Slots count from 0 and the number keys from 1, so slot 6 is taken up with key 7.
    inventory[6] = &chisels[10];
    press(SDLK_7);
    ASSERT_EQ(blade_num, 6);
    point_at(vec3(5, 0, 0));
    start_motor();
    send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y)));
    ASSERT_TRUE(frames_until([] { return explosion; }, 4));
    EXPECT_FALSE(cutting);
    EXPECT_EQ(shape_score[0], 0);
    EXPECT_FALSE(live_chips().empty());
    press(SDLK_SPACE);
    EXPECT_TRUE(motor_on) << "the motor stays on over broken wood";
    send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y), false));
    // Broken wood flies for three seconds: after 2.5 the shape must be unchanged, and the further
    // second allowed below goes past the limit.
    frames(2.5f);
    EXPECT_EQ(shape_num, 0);
    ASSERT_TRUE(frames_until([] { return shape_num == 1; }, 1));
    EXPECT_FALSE(explosion);
    EXPECT_EQ(score, 0);
}

TEST_F(PlayGame, HotChiselOverheatsFliesOffAndIsLost)
{
    // A second chisel in slot 2 keeps the level going when the one in slot 0 is lost.
    inventory[2] = &chisels[1];
    point_at(vec3(10, 0, 0));
    start_motor();
    // Starts the chisel already hot, so that it overheats within the three seconds allowed.
    stress[0] = 4.5f;
    send(button_event(SDL_BUTTON_LEFT, int(mouse_pos.x), int(mouse_pos.y)));
    ASSERT_TRUE(frames_until([] { return overheated; }, 3));
    EXPECT_FALSE(cutting);
    press(SDLK_3);
    EXPECT_EQ(blade_num, 0) << "no switching while it flies";
    float rising = chisel_fly;
    frames(1);
    EXPECT_GT(chisel_fly, rising);
    // One of the three seconds of flight has passed, so 2.5 more leaves half a second to spare.
    ASSERT_TRUE(frames_until([] { return !overheated; }, 2.5f));
    EXPECT_EQ(inventory[0], nullptr);
    EXPECT_EQ(blade_num, 2) << "the next chisel takes over";
    EXPECT_FALSE(done);
}

TEST_F(PlayGame, ShopOpensFromTheControlAndAPurchaseWorks)
{
    score = 2000;
    int offers[MAX_CHISELS];
    // The offer count and scroll are set by hand because column_x is asked for a column before the
    // shop has been opened.
    shop_state::num_chisels = list_offers(offers);
    shop_state::scroll = 0;
    int k = 2;  // "Strong flat"
    // Stops the test if the order of the offers changes, before a different chisel is bought.
    ASSERT_STREQ(chisels[offers[k]].name, "Strong flat");
    SDL_Event buy = button_event(SDL_BUTTON_LEFT, int(column_x(k) + scr_width / 8),
                                 3 * scr_height / 4 + 32);
    SDL_Event leave = key_event(SDLK_ESCAPE);
    // The click on the control runs the shop to its end inside send, so the purchase and the
    // Escape that closes the shop must already be queued, in this order.
    SDL_PushEvent(&buy);
    SDL_PushEvent(&leave);
    send(button_event(SDL_BUTTON_LEFT, scr_width - 60, scr_height - 30));
    EXPECT_EQ(score, 0);
    EXPECT_EQ(inventory[0], &chisels[3]);
    // No frame has run since the shop closed, so the springs still hold their exact starting
    // values.
    EXPECT_EQ(blade_raise.value, 10) << "the current slot's new chisel is taken up";
    EXPECT_EQ(ui_anim.value, 74);
    frames(0.5f);
}

TEST_F(PlayGame, PointerIsTakenOverFromTheScreensBeforeAndTheShop)
{
    // the play screen has seen no motion of its own: at program start it
    // knows the corner, which lies in the left scroll border
    drain_events();  // whatever the window system has queued goes first
    mouse_pos = vec2();
    other_screen_takes(button_event(SDL_BUTTON_LEFT, scr_width - 85, scr_height - 37, false));
    start_level();
    EXPECT_EQ(mouse_pos.x, scr_width - 85) << "where the continue button was let go";
    EXPECT_EQ(mouse_pos.y, scr_height - 37);
    frames(1);
    EXPECT_EQ(scroll, 0) << "the view stays on the middle of the wood";

    // moved in the shop, then the shop left with a key
    SDL_Event moved = motion_event(300, 200, 5, 5, 0);
    SDL_Event leave = key_event(SDLK_ESCAPE);
    // The motion is read by the shop, not by play_event, yet the play screen must know the new
    // position when it resumes.
    SDL_PushEvent(&moved);
    SDL_PushEvent(&leave);
    send(button_event(SDL_BUTTON_LEFT, scr_width - 60, scr_height - 30));
    EXPECT_EQ(mouse_pos.x, 300);
    EXPECT_EQ(mouse_pos.y, 200);
}

TEST_F(PlayGame, WalkingIntoTheCornerOpensTheShop)
{
    camera_x = 0.7853982f;  // forward leads towards -x and -y
    press(SDLK_s);
    ASSERT_TRUE(walking);
    // Queued before walking starts, because the shop opens in the middle of a frame and needs an
    // Escape to close.
    SDL_Event leave = key_event(SDLK_ESCAPE);
    SDL_PushEvent(&leave);
    // Only the press is sent: the key stays held until the shop clears it, which the check of
    // keys[0] relies on.
    send(key_event(SDLK_w));
    ASSERT_TRUE(frames_until([] { return walk_pos.x == -220; }, 4));
    EXPECT_FALSE(keys[0]);
    EXPECT_TRUE(walking);
    // walk back onto the lathe strip
    camera_x = 3.1415927f;  // forward is +x
    // At y = 0 the way towards +x leads onto the lathe strip, where walking ends once x is past
    // -50.
    walk_pos.y = 0;
    send(key_event(SDLK_w));
    ASSERT_TRUE(frames_until([] { return !walking; }, 3));
    EXPECT_GT(walk_pos.x, -50);
    send(key_event(SDLK_w, false));
}

TEST_F(PlayGame, EscapeThenYEndsThePlayScreenAfterOneFrame)
{
    // The first question is answered with n and play goes on; the second is answered with y and
    // ends the game.
    SDL_Event events[] = {key_event(SDLK_ESCAPE), key_event(SDLK_n), key_event(SDLK_ESCAPE),
                          key_event(SDLK_y)};
    for (SDL_Event& e : events)
        SDL_PushEvent(&e);
    switch_motor();
    run_play_screen();
    EXPECT_TRUE(endgame);
    EXPECT_TRUE(done);
    EXPECT_TRUE(game_abandoned);
    Sound silence;
    silence.channels = 1;
    silence.data.assign(1000, 0);
    EXPECT_EQ(plays_in_mix(silence, 0), 0) << "every sound stopped";
}

TEST_F(PlayGame, ALevelEndingUnderTheQuestionGoesOnToItsResult)
{
    struct Case {
        const char* how;
        void (*end)();
    } cases[] = {
        {"F1", [] {
             // Pushed when end() runs, behind the Escape, so F1 arrives while the question is up.
             cheat_pos = 5;
             SDL_Event f1 = key_event(SDLK_F1);
             SDL_PushEvent(&f1);
         }},
        {"time out", [] { time_left = 0.01f; }},
        {"the last chisel lost", [] {
             // The flight is already at its three-second limit and the stress far too high to
             // count as cooled, so the next frame takes the chisel away.
             overheated = true;
             chisel_fly = 3;
             stress[0] = 100;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case leaves the level done, so it is started afresh.
        start_level();
        frames(1);
        SDL_Event ask = key_event(SDLK_ESCAPE);
        SDL_PushEvent(&ask);
        c.end();
        run_play_screen();
        EXPECT_TRUE(done);
        EXPECT_TRUE(endgame) << "the question was still up";
        EXPECT_FALSE(game_abandoned) << "the level's result follows";
    }
}
