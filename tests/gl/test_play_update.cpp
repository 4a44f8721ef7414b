// test_play_update.cpp: the play screen's frame update stepped with chosen
// frame times: pointer to chisel, camera and walking, the timers of a broken
// piece and an overheated chisel, the level clock and banking with coins
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace play_state;

namespace {

// Steps update_game_dt with chosen frame times after writing the play_state globals a test needs:
// camera, keys, timers, stress or score. The update unprojects the pointer with the matrices of
// the last drawn frame, so pointer tests place the camera, draw once and only then set mouse_pos.
// Camera springs are held or given a speed by hand, which separates the goal of the camera from
// the eye that follows it. The timer tests use steps of 0.25 or 0.125, which add up exactly in
// float, so a limit can be checked on the very frame that reaches it.
const float PI = 3.14159265f;

class PlayUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        PlayData::get();
        start_level_one();
        // Puts the blank at rest on the lathe; otherwise it would still be dropping in while the
        // tests run.
        wood_raise = Spring<float>();
    }
    void TearDown() override
    {
        end_cutting();
        kill_sounds();
        kill_particles();
    }

    static void steps(int n, float dt)
    {
        for (int i = 0; i < n; i++)
            update_game_dt(dt);
    }
    // Value, target and velocity are set together so that the spring has no reason to move. An
    // update computes a new target, so a camera meant to stay must be held again before each step.
    static void hold_camera(vec3 eye)
    {
        camera_anim.value = eye;
        camera_anim.target = eye;
        camera_anim.velocity = vec3();
    }
    // the window pixel (y down) where world point p appears in the last drawn frame
    static vec2 screen_of(vec3 p)
    {
        // Takes p through the model and projection matrices, both stored by columns, then divides
        // by w. The result is kept as a fraction of a pixel, so unprojecting it gives p back
        // closely.
        float in[4] = {p.x, p.y, p.z, 1}, eye[4], clip[4];
        for (int r = 0; r < 4; r++) {
            eye[r] = 0;
            for (int c = 0; c < 4; c++)
                eye[r] += modelMatrix[c * 4 + r] * in[c];
        }
        for (int r = 0; r < 4; r++) {
            clip[r] = 0;
            for (int c = 0; c < 4; c++)
                clip[r] += projMatrix[c * 4 + r] * eye[c];
        }
        float x = (clip[0] / clip[3] + 1) / 2 * scr_width;
        float y = (clip[1] / clip[3] + 1) / 2 * scr_height;
        return vec2(x, scr_height - y);
    }
};

}  // namespace

TEST_F(PlayUpdate, PointerMeetsTheLathePlaneFacingTheCamera)
{
    // The plane holds the lathe axis and depends on the view: y = 0 from the front, z = 0 from
    // above. Targets off the axis tell the two apart: in the first view the line from the eye
    // through (7, 0, 5) would meet z = 0 at x = 14, not 7. The last case points beyond the wood
    // and is clamped to its end.
    struct Case {
        const char* view;
        vec3 eye;
        vec3 target;  // a point of the plane the pointer should meet, off the axis
        float blade_x;
    } cases[] = {
        {"across", vec3(0, -30, 10), vec3(7, 0, 5), 7},
        {"from above", vec3(0, -3, 40), vec3(-11, 3, 0), -11},
        {"past the end", vec3(0, -30, 10), vec3(40, 0, 0), 25.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        hold_camera(c.eye);
        // Drawing refreshes the matrices for this eye, which both screen_of and the update use.
        draw_scene(false);
        mouse_pos = screen_of(c.target);
        update_game_dt(0.001f);
        EXPECT_NEAR(blade_x, c.blade_x, 0.05f);
    }
}

TEST_F(PlayUpdate, FailedUnprojectionKeepsTheChiselWhereItWas)
{
    // Matrices of zeros have no inverse, so the pointer cannot be turned into a place on the
    // lathe.
    for (float& m : projMatrix)
        m = 0;
    for (float& m : modelMatrix)
        m = 0;
    blade_x = 3;
    update_game_dt(0.02f);
    EXPECT_EQ(blade_x, 3);
}

TEST_F(PlayUpdate, EdgeScrollHeldStopsAtTheEndOfTheWood)
{
    struct Case {
        const char* where;
        float camera_x;
        vec3 eye;
        float mouse_x;
        // From behind the lathe left and right change places, so the left edge leads to +25.6.
        float end;  // the end of the wood it moves towards
    } cases[] = {
        {"left edge, in front", -PI / 2, vec3(0, -30, 10), 10, -25.6f},
        {"right edge, in front", -PI / 2, vec3(0, -30, 10), float(scr_width - 10), 25.6f},
        {"left edge, behind", PI / 2, vec3(0, 30, 10), 10, 25.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        scroll = 0;
        scroll_vel = Spring<float>();
        camera_x = c.camera_x;
        hold_camera(c.eye);
        draw_scene(false);
        mouse_pos = vec2(c.mouse_x, scr_height / 2);
        steps(2, 0.02f);
        // The product is positive only if scroll has the same sign as the end it should move
        // towards.
        EXPECT_GT(scroll * c.end, 0) << "moves towards that end";
        // Four seconds is far more than needed: at 80 units a second the 25.6 to the end take
        // about a third of a second. The scroll then rests at 25.6 + 1.6 = 27.2, or -27.2 at the
        // other end.
        for (int i = 0; i < 200; i++) {
            hold_camera(c.eye);
            update_game_dt(0.02f);
        }
        // clamped to the end, then moved by one frame of full speed (80 px from the border)
        EXPECT_NEAR(scroll, c.end + (c.end > 0 ? 1 : -1) * 80 * 0.02f, 0.01f);
    }
    mouse_pos = vec2(scr_width / 2, scr_height / 2);
    scroll_vel = Spring<float>();
    update_game_dt(0.02f);
    EXPECT_EQ(scroll_vel.target, 0) << "no scrolling away from the edges";
}

TEST_F(PlayUpdate, CameraGoalStaysInsideTheWorkshop)
{
    // At this distance an unlimited orbit would leave the room in many directions.
    camera_dist = 300;
    for (float cx : {0.f, PI / 2, PI, -PI / 2, 2.5f})
        for (float cy : {-1.47f, 0.f, 0.7f, 1.47f})
            for (float s : {-25.6f, 25.6f}) {
                camera_x = cx;
                camera_y = cy;
                scroll = s;
                update_game_dt(0.02f);
                // Looks at the goal, not at the eye, which lags behind it. The limits lie 45
                // inside each wall, -230 against the wall at -275 for instance.
                vec3 g = camera_anim.target;
                EXPECT_TRUE(g.x >= -230 && g.x <= 110 && g.y >= -215 && g.y <= 90)
                    << cx << " " << cy << " " << s << ": " << g.x << ", " << g.y;
            }
}

// The workshop's inside: walls at x -275 and 155, y -260 and 135, the floor
// 100 below the lathe axis and the tie beams' undersides 312 above it.
bool inside_workshop(vec3 eye)
{
    return eye.x > -275 && eye.x < 155 && eye.y > -260 && eye.y < 135 && eye.z > -100 &&
           eye.z < 312;
}

TEST_F(PlayUpdate, EyeStaysInsideTheRoomAtEveryZoomAndOrbit)
{
    const float top = 1.4707963f;  // the steepest orbit the pointer allows
    int below = 0;
    // Tries 29 distances, 72 directions five degrees apart, 41 heights and three places along the
    // wood. At e = 20 the orbit is level; 0 and 40 are the steepest angles down and up.
    for (float dist = 20; dist <= 300; dist += 10)
        for (int a = 0; a < 72; a++)
            for (int e = 0; e <= 40; e++)
                for (float s : {-25.6f, 0.f, 25.6f}) {
                    float cx = a * PI / 36, cy = -top + e * top / 20;
                    vec3 eye = orbit_eye(s, cx, cy, dist);
                    // Reports just the positions that fail, with the values needed to repeat them.
                    if (!inside_workshop(eye))
                        ADD_FAILURE() << dist << " " << cx << " " << cy << " " << s << ": " << eye.x
                                      << ", " << eye.y << ", " << eye.z;
                    // Counts orbits that would pass under the floor if nothing held them, such as
                    // 300 * sin(-0.5), about -144. Without any of these the sweep would prove
                    // nothing about the floor.
                    if (std::sin(cy) * dist < -100)
                        below++;
                }
    EXPECT_GT(below, 0) << "the sweep reaches the orbits that pass under the floor";
}

TEST_F(PlayUpdate, EyeOrbitsAsBeforeWhereTheRoomLeavesSpace)
{
    struct Case {
        float look_x, cx, cy, dist;
    };
    const Case cases[] = {{0, -PI / 2, 0.5235988f, 30},
                          {25.6f, 0.3f, -1.4707963f, 60},
                          {-25.6f, 2, 0.9f, 100},
                          {0, -PI / 2, -0.3f, 200}};
    for (const Case& c : cases) {
        float r = c.dist;
        // The plain orbit, a sphere around the point looked at on the axis. In the first case the
        // eye lies at y = -26 and z = 15, well inside the room, so the limits must not change it.
        vec3 want(c.look_x + std::cos(c.cx) * std::cos(c.cy) * r,
                  std::sin(c.cx) * std::cos(c.cy) * r, std::sin(c.cy) * r);
        vec3 eye = orbit_eye(c.look_x, c.cx, c.cy, c.dist);
        EXPECT_NEAR(eye.x, want.x, 1e-3f);
        EXPECT_NEAR(eye.y, want.y, 1e-3f);
        EXPECT_NEAR(eye.z, want.z, 1e-3f);
    }
}

TEST_F(PlayUpdate, FollowingEyeStaysAboveTheFloorWhenSwungDown)
{
    // the eye high above and rushing down towards a goal under the floor
    camera_dist = 300;
    camera_x = -PI / 2;
    camera_y = -1.4707963f;
    camera_force = Spring<float>();
    camera_force.value = camera_force.target = 100;
    hold_camera(vec3(0, -20, 290));
    // At this speed a step of 0.02 covers 120 units, so unchecked the eye would fall from 290 to
    // -190 in four frames. Limiting the goal alone would not stop that.
    camera_anim.velocity = vec3(0, 0, -6000);
    for (int i = 0; i < 100; i++) {
        update_game_dt(0.02f);
        // Checks the moving eye on every frame, since it could dip below the floor and come back
        // before the end.
        ASSERT_TRUE(inside_workshop(camera_anim.value))
            << "frame " << i << ": " << camera_anim.value.z;
    }
}

TEST_F(PlayUpdate, WalkingWithTwoKeysIsRootTwoTimesFaster)
{
    camera_x = 0;  // forward is -x, right is +y
    walking = true;
    // The diagonal from here crosses y = 0 near x = -100, clear of the lathe strip beyond x = -50
    // that would end the walk.
    walk_pos = vec3(100, -200, 0);
    keys[0] = keys[3] = true;
    // One second lets the walking speed settle before it is measured over a single frame.
    steps(50, 0.02f);
    vec3 before = walk_pos;
    update_game_dt(0.02f);
    float dx = walk_pos.x - before.x, dy = walk_pos.y - before.y;
    // Each key adds its own 300 units a second and the sum is not scaled back: 300 * 1.41421 =
    // 424.26.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) / 0.02f, 424.26f, 1.0f);
    EXPECT_LT(dx, 0);
    EXPECT_GT(dy, 0);
    EXPECT_TRUE(walking);
}

TEST_F(PlayUpdate, WalkerStaysInsideTheWalls)
{
    struct Case {
        float camera_x;
        int key;
        // The starts keep the walker off the lathe strip: the walks along x stay at y = 50, those
        // along y at x = -100.
        vec3 start;
        float x, y;  // NAN where that coordinate is free
    } cases[] = {
        {0, 0, vec3(0, 50, 0), -230, NAN},
        {0, 1, vec3(0, 50, 0), 110, NAN},
        {PI / 2, 0, vec3(-100, 0, 0), NAN, -215},
        {PI / 2, 1, vec3(-100, 0, 0), NAN, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        camera_x = c.camera_x;
        walking = true;
        walk_pos = c.start;
        // Drops the speed left from the case before, which would push the walker off the line of
        // this one.
        walking_vel = Spring<vec3>();
        for (bool& k : keys)
            k = false;
        keys[c.key] = true;
        // Three seconds at 300 a second would cover about 900 units, more than the room is wide,
        // so the wall is certainly reached.
        steps(150, 0.02f);
        EXPECT_TRUE(walking);
        if (!std::isnan(c.x)) {
            // Compared exactly, because a walker held at a wall is set to the limit itself.
            EXPECT_EQ(walk_pos.x, c.x);
        }
        if (!std::isnan(c.y)) {
            EXPECT_EQ(walk_pos.y, c.y);
        }
    }
}

TEST_F(PlayUpdate, StepOntoTheLatheStripReturnsToTheLathe)
{
    walking = true;
    // Stands right on the boundary: the strip begins only where x is greater than -50.
    walk_pos = vec3(-50, 5, 0);
    update_game_dt(0.02f);
    EXPECT_TRUE(walking) << "x = -50 is not past the line";
    EXPECT_EQ(walk_pos.y, 5);
    walk_pos = vec3(-49, -9, 0);
    // A leftover speed that must be cleared, or the camera would drift when the orbit takes over.
    camera_anim.velocity = vec3(3, 3, 3);
    update_game_dt(0.02f);
    EXPECT_FALSE(walking);
    // the orbit then starts from where the walker stood
    EXPECT_EQ(camera_anim.target.x, -49);
    EXPECT_EQ(camera_anim.value.y, -9);
    EXPECT_EQ(camera_anim.velocity.x, 0);
}

TEST_F(PlayUpdate, WalkingIntoTheShopCornerOpensTheShop)
{
    walking = true;
    keys[0] = true;
    walk_pos = vec3(-226, -61, 0);
    walking_vel.value = vec3(-10, -10, 0);
    // Starts at 0 so that a value above 70 can only have been set during the update.
    ui_anim.value = 0;
    SDL_Event leave = key_event(SDLK_ESCAPE);
    // The shop runs inside the update below and needs this Escape to close and let the update
    // return.
    SDL_PushEvent(&leave);
    update_game_dt(0.001f);
    EXPECT_EQ(walk_pos.x, -220);
    // Both the speed and its target must be zero, or the walker would slide on after the shop
    // closes.
    EXPECT_EQ(walking_vel.value.x, 0);
    EXPECT_EQ(walking_vel.target.y, 0);
    EXPECT_FALSE(keys[0]) << "the keys are cleared on the way in";
    EXPECT_TRUE(walking);
    EXPECT_GT(ui_anim.value, 70) << "the controls slide in again";
}

TEST_F(PlayUpdate, BrokenPieceFliesThreeSecondsThenTheNextBlankDrops)
{
    score = 0;
    explosion = true;
    motor_on = true;
    // Twelve steps of 0.25 make exactly 3, and the limit must be exceeded, so the next blank comes
    // only with the thirteenth.
    steps(12, 0.25f);
    EXPECT_EQ(shape_num, 0) << "exactly three seconds";
    update_game_dt(0.25f);
    EXPECT_EQ(shape_num, 1);
    EXPECT_FALSE(explosion);
    EXPECT_FALSE(motor_on);
    EXPECT_GT(wood_raise.value, 15) << "a fresh blank drops in";
    EXPECT_EQ(score, 0) << "no coin for a broken piece";
    EXPECT_FALSE(done);

    shape_num = 2;  // the last shape of the level
    explosion = true;
    // The flight timer is set back by hand, so that thirteen steps again just pass the limit.
    wood_fly = 0;
    steps(13, 0.25f);
    EXPECT_TRUE(done);
    EXPECT_EQ(score, 0);
}

TEST_F(PlayUpdate, OverheatedChiselIsLostAfterThreeSeconds)
{
    // the only chisel: the basic one comes back, the shape scores 0 and the level ends
    inventory[0] = &chisels[3];  // "Strong flat", max_stress 10
    // Takes up the chisel just put into the slot.
    switch_blade();
    overheated = true;
    // Above the chisel's limit of 10, so it counts as still too hot when the flight ends and is
    // lost.
    stress[0] = 10.5f;
    shape_score[0] = 400;
    steps(12, 0.25f);
    EXPECT_EQ(stress[0], 10.5f) << "an overheated slot does not cool";
    EXPECT_FALSE(done);
    update_game_dt(0.25f);
    EXPECT_TRUE(done);
    EXPECT_EQ(inventory[0], &chisels[0]);
    EXPECT_EQ(blade_num, 0);
    EXPECT_EQ(shape_score[0], 0);
    EXPECT_FALSE(overheated);
    EXPECT_EQ(chisel_fly, 0);

    // with another chisel left, that one takes over and play goes on
    start_level();
    // Slots 0, 1 and 4 are filled and 4 is in use; once it is lost, play goes on with slot 0.
    inventory[1] = &chisels[6];
    inventory[4] = &chisels[5];
    blade_num = 4;
    switch_blade();
    overheated = true;
    stress[4] = 6;
    steps(13, 0.25f);
    EXPECT_FALSE(done);
    EXPECT_EQ(inventory[4], nullptr);
    EXPECT_EQ(blade_num, 0);
    EXPECT_FALSE(overheated);

    // a chisel bought for the slot meanwhile cooled it: it stays
    overheated = true;
    // The stress when the flight ends decides: at 0 the chisel stays in its slot and only the
    // overheating is cleared.
    stress[0] = 0;
    steps(13, 0.25f);
    EXPECT_EQ(inventory[0], &chisels[0]);
    EXPECT_FALSE(overheated);
}

TEST_F(PlayUpdate, ClockCrossingZeroBanksTheShapeAndEndsTheLevel)
{
    score = 100;
    shape_score[0] = 300;
    // One step of 0.02 takes the clock from 0.01 to about -0.01, so it passes zero without landing
    // on it.
    time_left = 0.01f;
    update_game_dt(0.02f);
    EXPECT_TRUE(done);
    EXPECT_EQ(score, 400);
    // The conversion cuts towards zero, so a clock slightly below zero still reads 0 and not -1.
    EXPECT_EQ(int(time_left), 0) << "the clock reads 0";
    hud_matrix();
    draw_ui();
}

TEST_F(PlayUpdate, ClockRunsAtTheFramesPaceAndTheLevelLastsItsTimeLimit)
{
    // an eighth of a second: every clock reading on the way is exact in float
    const float dt = 0.125f;
    const float limit = float(level->time_limit);
    update_game_dt(dt);
    EXPECT_EQ(time_left, limit - dt) << "one frame takes its own length off the clock";

    start_level();
    // Twice the frames the level should need: a clock that runs too slowly fails the test instead
    // of looping forever.
    const int most_frames = int(2 * limit / dt);
    int frames = 0;
    while (!done && frames < most_frames) {
        update_game_dt(dt);
        frames++;
    }
    ASSERT_TRUE(done);
    // the frame that ends the level is the first to take the clock below zero
    double elapsed = frames * double(dt);
    // With a limit of 60, frame 480 brings the clock to exactly 0 and play goes on; frame 481 ends
    // it after 60.125 seconds, the most allowed.
    EXPECT_GT(elapsed, limit);
    EXPECT_LE(elapsed, limit + dt);
}

TEST_F(PlayUpdate, CoinRingsOncePerStartedTwoHundredPoints)
{
    Sound coin;
    load_mpeg(&coin, "coin.mp3");
    struct Case {
        int points;
        // A score above zero rings 1 + points / 200 times in whole numbers, so 199 gives 1, 200
        // gives 2 and 1000 gives 6; zero points stay silent.
        int rings;
    } cases[] = {{0, 0}, {199, 1}, {200, 2}, {1000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Stops the coins of the case before, which would otherwise be counted again.
        kill_sounds();
        // A starting score other than zero shows that the points are added and do not replace it.
        score = 7;
        shape_score[shape_num] = c.points;
        shape_complete();
        EXPECT_EQ(score, 7 + c.points);
        EXPECT_EQ(plays_in_mix(coin, 7), c.rings);
    }
}

TEST_F(PlayUpdate, FinishedPieceIsLiftedOffAndBanked)
{
    score = 0;
    motor_on = true;
    // Value and target together make the lathe turn at full speed at once, with no run-up.
    speed.value = 1000;
    speed.target = 1000;
    shape_score[0] = 250;
    switch_motor();  // off: the lathe runs down
    // After 0.2 seconds the wood is still spinning and must not be lifted yet.
    steps(10, 0.02f);
    EXPECT_EQ(wood_raise.target, 0) << "still turning";
    // Waits up to six seconds for the lathe to run down and the piece to rise, and stops on the
    // frame that banks it, before the new blank changes further.
    for (int i = 0; i < 300 && shape_num == 0; i++)
        update_game_dt(0.02f);
    EXPECT_EQ(shape_num, 1);
    EXPECT_EQ(score, 250);
    EXPECT_FALSE(motor_been_on) << "a fresh blank";
    EXPECT_EQ(wood_raise.target, 0);
}

TEST_F(PlayUpdate, WorkshopSmokesFromTheRoomsSmokeSpot)
{
    // Stops at the first puff, so there is just one and it has hardly drifted from where it began.
    for (int i = 0; i < 200 && live_smoke().empty(); i++)
        update_game_dt(0.2f);
    ASSERT_EQ(live_smoke().size(), 1u);
    vec3 p = live_smoke().front().pos;
    EXPECT_NEAR(p.x, SMOKE_SPOT.x, 0.05f);
    EXPECT_NEAR(p.y, SMOKE_SPOT.y, 0.05f);
    EXPECT_NEAR(p.z, SMOKE_SPOT.z, 0.05f);
}

TEST_F(PlayUpdate, ChiselHoversAboveTheWoodUnlessCutting)
{
    blade_x = 0;
    update_game_dt(0.02f);
    // The uncut wood has radius 0.5 and the idle chisel keeps 0.2 clear of it; scaled by 6 that is
    // 4.2. While cutting the gap goes and the target is 3.
    EXPECT_FLOAT_EQ(blade_raise.target, 6 * (0.5f + 0.2f));
    cutting = true;
    update_game_dt(0.02f);
    EXPECT_FLOAT_EQ(blade_raise.target, 6 * 0.5f);
}
