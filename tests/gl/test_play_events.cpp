// test_play_events.cpp: the play screen's keys, pointer and buttons, fed as
// SDL events to the real play module and read back from its state
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace play_state;

namespace {

// Events go straight into play_event, not through the SDL queue, and no frame runs unless a test
// calls play_frame. What an event changes can therefore be read at once, and springs keep the
// values a test gives them.
class PlayEvents : public testing::Test {
protected:
    void SetUp() override
    {
        PlayData::get();
        start_level_one();
    }
    void TearDown() override
    {
        // Some tests finish with the chisel still cutting, so that is ended here before the sounds
        // are dropped.
        end_cutting();
        kill_sounds();
    }

    // This sends the key-down alone; a test that needs the key let go sends the key-up itself.
    static void press(SDLKey key) { play_event(key_event(key)); }
    static void click(int x, int y) { play_event(button_event(SDL_BUTTON_LEFT, x, y)); }
    static void release(int x, int y)
    {
        play_event(button_event(SDL_BUTTON_LEFT, x, y, false));
    }
    // A new level starts with the blank still dropping in, and the motor is refused until
    // wood_raise is under 0.1. A default spring puts the blank at rest at once.
    static void settle_blank() { wood_raise = Spring<float>(); }
    // a point inside the start/stop control, and one inside the shop control
    static int motor_x() { return 60; }
    static int shop_x() { return scr_width - 60; }
    static int bottom_y() { return scr_height - 30; }
};

}  // namespace

TEST_F(PlayEvents, EscapeAsksAndNWithdrawsAndYEnds)
{
    press(SDLK_y);
    EXPECT_FALSE(done) << "y without the question does nothing";
    press(SDLK_ESCAPE);
    EXPECT_TRUE(endgame);
    press(SDLK_n);
    EXPECT_FALSE(endgame);
    EXPECT_FALSE(done);
    // q asks the same question as Escape.
    press(SDLK_q);
    EXPECT_TRUE(endgame);
    EXPECT_FALSE(game_abandoned) << "asking is not answering";
    press(SDLK_y);
    EXPECT_TRUE(done);
    EXPECT_TRUE(game_abandoned);
}

TEST_F(PlayEvents, MotorSwitchesOnlyWhenTheBlankRestsAndNothingElseGoesOn)
{
    struct Case {
        const char* state;
        void (*set)();
    } cases[] = {
        {"dropping", [] { wood_raise.value = 0.1f; }},
        {"broken", [] { explosion = true; }},
        {"overheated", [] { overheated = true; }},
        {"cutting", [] { cutting = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Starting the level again clears what the case before has set, and settling the blank
        // leaves the state under test as the only reason to refuse.
        start_level();
        settle_blank();
        c.set();
        press(SDLK_SPACE);
        EXPECT_FALSE(motor_on) << "space";
        click(motor_x(), bottom_y());
        EXPECT_FALSE(motor_on) << "control";
    }

    start_level();
    // Just under the limit: the dropping case above is refused at 0.1.
    wood_raise.value = 0.099f;
    press(SDLK_SPACE);
    EXPECT_TRUE(motor_on);
    click(motor_x(), bottom_y());
    EXPECT_FALSE(motor_on);
    // motor_been_on stays set after the motor is switched off again.
    EXPECT_TRUE(motor_been_on);
    EXPECT_FALSE(cutting) << "a click on the control does nothing else";
}

TEST_F(PlayEvents, RefusedMotorClickFallsThroughToCutting)
{
    settle_blank();
    // The motor has to be started while the blank rests, because a click cuts only with the motor
    // on and the next step makes the motor control refuse.
    press(SDLK_SPACE);
    ASSERT_TRUE(motor_on);
    wood_raise.value = 5;  // refused: the motor control is not available now
    click(motor_x(), bottom_y());
    EXPECT_TRUE(motor_on);
    EXPECT_TRUE(cutting);
    release(motor_x(), bottom_y());
    EXPECT_FALSE(cutting);
}

TEST_F(PlayEvents, RefusedMotorClickFallsThroughToTheShop)
{
    // on a window this narrow the two controls overlap
    int width = scr_width;
    // The controls are placed from opposite edges, so at a width of 200 the point x = 100 lies
    // inside both.
    scr_width = 200;
    wood_raise.value = 5;
    ui_anim.value = 0;
    SDL_Event leave = key_event(SDLK_ESCAPE);
    // The click runs the shop until it is left, so the Escape that closes it must be in the SDL
    // queue beforehand.
    SDL_PushEvent(&leave);
    click(100, bottom_y());
    // The width is put back before the checks, so later tests get the real window size.
    scr_width = width;
    EXPECT_FALSE(motor_on);
    EXPECT_EQ(ui_anim.value, 74) << "the controls slide in again after the shop";
    EXPECT_FALSE(cutting);
}

TEST_F(PlayEvents, ClickAwayFromTheControlsCutsOnlyWithTheMotorOn)
{
    settle_blank();
    click(500, 300);
    EXPECT_FALSE(cutting);
    press(SDLK_SPACE);
    click(500, 300);
    EXPECT_TRUE(cutting);
    release(500, 300);
    EXPECT_FALSE(cutting);

    // bounds are strict: the control's edge pixels are play area
    click(0, bottom_y());
    // Cutting with the motor still running shows that the click at x = 0 missed the control, which
    // would have switched the motor off.
    EXPECT_TRUE(cutting);
    EXPECT_TRUE(motor_on);
    release(0, bottom_y());
    click(motor_x(), scr_height - 74);
    EXPECT_TRUE(cutting);
    EXPECT_TRUE(motor_on);
    // The place of the release does not matter: it ends the cut here although the press was
    // elsewhere.
    release(0, 0);
    explosion = true;
    click(500, 300);
    EXPECT_FALSE(cutting) << "no cutting into broken wood";
}

TEST_F(PlayEvents, NumberKeysPickOccupiedSlotsOnly)
{
    inventory[3] = &chisels[2];
    inventory[6] = &chisels[10];
    // Key n picks slot n - 1, so 2 asks for the empty slot 1 and 4 for slot 3.
    press(SDLK_2);
    EXPECT_EQ(blade_num, 0);
    press(SDLK_4);
    EXPECT_EQ(blade_num, 3);
    EXPECT_EQ(blade_raise.value, 10) << "the new chisel drops in";
    press(SDLK_8);
    press(SDLK_9);
    EXPECT_EQ(blade_num, 3);
    // Set by hand to show that changing the chisel ends a cut in progress.
    cutting = true;
    press(SDLK_7);
    EXPECT_EQ(blade_num, 6);
    EXPECT_FALSE(cutting);
    overheated = true;
    press(SDLK_1);
    EXPECT_EQ(blade_num, 6) << "not while overheated";
}

TEST_F(PlayEvents, ArrowsStepToTheNextOccupiedSlot)
{
    inventory[2] = &chisels[1];
    inventory[5] = &chisels[4];
    // With slots 0, 2 and 5 filled, up and left go to the next lower one, down and right to the
    // next higher one. Empty slots are skipped, and at either end the choice stays put instead of
    // wrapping round.
    struct Step {
        SDLKey key;
        int slot;
    } steps[] = {
        {SDLK_UP, 0},   {SDLK_LEFT, 0}, {SDLK_DOWN, 2},  {SDLK_RIGHT, 5}, {SDLK_DOWN, 5},
        {SDLK_LEFT, 2}, {SDLK_UP, 0},   {SDLK_RIGHT, 2},
    };
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(blade_num, s.slot) << "after key " << s.key;
    }
    overheated = true;
    for (SDLKey key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT})
        press(key);
    EXPECT_EQ(blade_num, 2);
}

TEST_F(PlayEvents, CheatUnlocksF1AndF2WithOtherKeysInBetween)
{
    // start_level keeps the cheat's progress, so it has to be cleared by hand.
    cheat_pos = 0;
    press(SDLK_F1);
    press(SDLK_F2);
    EXPECT_FALSE(done);
    EXPECT_EQ(score, 0);
    for (SDLKey key : {SDLK_d, SDLK_u, SDLK_k, SDLK_l, SDLK_SPACE, SDLK_e, SDLK_d, SDLK_x}) {
        // Checked before each press, so the unlocking must come with the last key and not sooner.
        // Eight keys make five steps: a key that does not fit leaves the progress as it was.
        EXPECT_FALSE(cheat_pos >= 5);
        press(key);
    }
    EXPECT_EQ(cheat_pos, 5);
    press(SDLK_F2);
    EXPECT_EQ(score, 5000);
    EXPECT_FALSE(done);
    press(SDLK_F1);
    EXPECT_TRUE(done);
    // F1 passes the level by giving the first shape the whole minimum score.
    EXPECT_EQ(shape_score[0], level->min_score);
    start_level();
    press(SDLK_a);
    EXPECT_EQ(cheat_pos, 5) << "the cheat stays unlocked";
}

TEST_F(PlayEvents, F1EndsTheLevelPassedAfterOneMoreFrame)
{
    cheat_pos = 5;
    press(SDLK_F1);
    // The frame runs after F1 has set the score, and the sum below must still reach the minimum
    // afterwards.
    play_frame(0.02f);
    int sum = 0;
    // The list of shapes ends at the first entry without holes.
    for (int i = 0; level->shapes[i].holes; i++)
        sum += shape_score[i];
    EXPECT_TRUE(done);
    EXPECT_GE(sum, level->min_score);
}

TEST_F(PlayEvents, WheelKeepsTheDistanceWithin20And300)
{
    auto wheel = [](Uint8 b) { play_event(button_event(b, 500, 300)); };
    wheel(SDL_BUTTON_WHEELUP);
    // The distance starts at 30 and a notch is 10, so the first step lands on the lower limit and
    // the second is held there.
    EXPECT_EQ(camera_dist, 20);
    wheel(SDL_BUTTON_WHEELUP);
    EXPECT_EQ(camera_dist, 20);
    camera_dist = 30;
    // 27 notches from 30 give 30 + 270 = 300, exactly the upper limit.
    for (int i = 0; i < 27; i++)
        wheel(SDL_BUTTON_WHEELDOWN);
    EXPECT_EQ(camera_dist, 300);
    wheel(SDL_BUTTON_WHEELDOWN);
    EXPECT_EQ(camera_dist, 300);
}

TEST_F(PlayEvents, PointerTurnsTheViewWithTheRightButtonOrWhileWalking)
{
    // SDL_BUTTON turns a button number into its bit in the motion event's button mask.
    const Uint8 right = SDL_BUTTON(SDL_BUTTON_RIGHT), left = SDL_BUTTON(SDL_BUTTON_LEFT);
    float x0 = camera_x, y0 = camera_y;
    play_event(motion_event(300, 200, 50, 50, 0));
    EXPECT_EQ(mouse_pos.x, 300);
    EXPECT_EQ(mouse_pos.y, 200);
    play_event(motion_event(300, 200, 50, 50, left));
    EXPECT_EQ(camera_x, x0) << "the left button alone does not orbit at the lathe";
    play_event(motion_event(350, 250, 50, 50, right));
    // A pixel of motion turns the view by 0.002 radians, so 50 pixels give 0.1; moving right
    // lowers camera_x and moving down raises camera_y.
    EXPECT_FLOAT_EQ(camera_x, x0 - 0.1f);
    EXPECT_FLOAT_EQ(camera_y, y0 + 0.1f);
    // 10000 pixels would be 20 radians. The tilt is held at pi / 2 - 0.1 = 1.4707963 either way,
    // short of looking straight up or down.
    play_event(motion_event(350, 250, 0, 10000, right));
    EXPECT_FLOAT_EQ(camera_y, 1.4707963f);
    play_event(motion_event(350, 250, 0, -20000, right));
    EXPECT_FLOAT_EQ(camera_y, -1.4707963f);

    // s starts walking, and from here the left button turns the view as well.
    press(SDLK_s);
    float x1 = camera_x;
    play_event(motion_event(350, 250, 100, 0, 0));
    EXPECT_EQ(camera_x, x1) << "motion with no button held counts as none";
    play_event(motion_event(350, 250, 100, 0, left));
    EXPECT_FLOAT_EQ(camera_x, x1 - 0.2f);
}

TEST_F(PlayEvents, WalkingTheLeftButtonTurnsTheViewButNeverCuts)
{
    settle_blank();
    // With the blank at rest and the motor running, walking is the only thing left that can keep
    // the click from cutting.
    press(SDLK_SPACE);
    ASSERT_TRUE(motor_on);
    press(SDLK_s);
    ASSERT_TRUE(walking);
    float x0 = camera_x;
    click(500, 300);
    play_event(motion_event(550, 300, 50, 0, SDL_BUTTON(SDL_BUTTON_LEFT)));
    EXPECT_FALSE(cutting) << "the wood behind the walker is left alone";
    EXPECT_FLOAT_EQ(camera_x, x0 - 0.1f);
    release(550, 300);
    click(motor_x(), bottom_y());
    EXPECT_FALSE(motor_on) << "the controls still work";

    walking = false;
    // The click on the control switched the motor off, so it is started again before the cut.
    press(SDLK_SPACE);
    click(500, 300);
    EXPECT_TRUE(cutting) << "back at the lathe the button cuts again";
}

TEST_F(PlayEvents, WalkingKeysAndSAgainKeepsThePlace)
{
    // Walking starts from where the camera is, put down to height 0: (10, -100, 30) becomes (10,
    // -100, 0).
    camera_anim.value = vec3(10, -100, 30);
    press(SDLK_s);
    EXPECT_TRUE(walking);
    EXPECT_EQ(walk_pos.x, 10);
    EXPECT_EQ(walk_pos.y, -100);
    EXPECT_EQ(walk_pos.z, 0);
    EXPECT_TRUE(keys[1]);
    // A place and a speed that differ from the camera's, so a second s that started the walk
    // afresh would show.
    walk_pos = vec3(-80, -40, 0);
    walking_vel.value = vec3(5, 5, 0);
    play_event(key_event(SDLK_s, false));
    EXPECT_FALSE(keys[1]);
    press(SDLK_s);
    EXPECT_EQ(walk_pos.x, -80);
    EXPECT_EQ(walking_vel.value.x, 5);
    // s is still held from its second press, so these three complete the set of four.
    for (SDLKey k : {SDLK_w, SDLK_a, SDLK_d})
        press(k);
    EXPECT_TRUE(keys[0] && keys[1] && keys[2] && keys[3]);
    for (SDLKey k : {SDLK_w, SDLK_s, SDLK_a, SDLK_d})
        play_event(key_event(k, false));
    EXPECT_FALSE(keys[0] || keys[1] || keys[2] || keys[3]);
}
