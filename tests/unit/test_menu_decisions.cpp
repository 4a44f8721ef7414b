// test_menu_decisions.cpp: the menu screens' decisions without a window: hit boxes at
// their edges, the main menu's states, the settings toggle, the mission and
// result screens' pan, layout and thresholds, and leaving the high-score screen
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/window.h"
#include "screens/menus_internal.h"
#include "screens/play.h"
#include "sim/wood.h"
#include "support/fixtures.h"
#include "test_menus_events.h"

using namespace menu_state;

namespace {

// the window the game opens with "-window"
const int W = 1024, H = 768;

// Every test starts from the main menu's opening state in a 1024 x 768
// window, with a home directory of its own for the settings file.
class Menus : public testing::Test {
protected:
    // The order of these two members matters: in_home is built from home.path(), so home has to be
    // constructed first, and it is destroyed last.
    TempDir home;
    HomeDir in_home{home.path()};

    void SetUp() override
    {
        // The screens keep their state in globals that outlive a fixture object, so what one test
        // leaves in them would reach the next without this reset.
        scr_width = W;
        scr_height = H;
        done = help = credits = writing = false;
        // -1 means that no menu item is selected; the real items count from 0.
        selected = -1;
        scroll = Spring<float>();
        ui_anim = Spring<float>();
        music_enabled = true;
        score = 0;
        level = &levels[0];
    }
    void TearDown() override
    {
        // These globals are put back for tests that run later in the same process under another
        // fixture, whose SetUp may not touch them.
        scr_width = W;
        scr_height = H;
        music_enabled = true;
        score = 0;
    }

    // The event is taken by value so that a temporary such as key_event(SDLK_q) can be passed
    // straight in; the handlers want a pointer, and the parameter gives them something to point
    // at.
    void send(void (*handler)(const SDL_Event*), SDL_Event e) { handler(&e); }
    std::string settings_file() const { return home.file(".vrondel.cfg"); }
};

using MenusDeathTest = Menus;

struct Point {
    // Coordinates are floats so that a table can also try a position between two pixels, such as
    // 737.5.
    float x, y;
    int expected;  // item or row index, -1 for none
};

}  // namespace

// ---- hit boxes ----

TEST_F(Menus, MenuItemBoxesAreStrict)
{
    // item i: x in (738, 994), y in (528 + 40i, 568 + 40i)
    const Point points[] = {
        {739, 529, 0},  {993, 567, 0},  {738, 540, -1},    {994, 540, -1},
        {800, 528, -1}, {800, 568, -1},  // the border between items 0 and 1 belongs to neither
        {800, 569, 1},  {800, 727, 4},  {800, 728, -1},    {800, 729, 5},
        {800, 767, 5},  {800, 768, -1}, {737.5f, 540, -1}, {500, 540, -1},
    };
    for (const Point& p : points)
        EXPECT_EQ(menu_item_at(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F(Menus, MenuItemBoxesFollowTheWindowSize)
{
    // The boxes keep their distance from the right and bottom edges: 1024 - 738 = 800 - 514 = 286,
    // and 768 - 528 = 600 - 360 = 240.
    scr_width = 800;
    scr_height = 600;
    // item 0: x in (514, 770), y in (360, 400)
    EXPECT_EQ(menu_item_at(515, 361), 0);
    EXPECT_EQ(menu_item_at(514, 361), -1);
    EXPECT_EQ(menu_item_at(769, 399), 0);
    EXPECT_EQ(menu_item_at(770, 380), -1);
    EXPECT_EQ(menu_item_at(990, 540), -1);  // in item 0 of a 1024 x 768 window
}

TEST_F(Menus, ButtonBoxesAreStrict)
{
    // back: x in (0, 138), y in (694, 768); continue: x in (854, 1024), y in (694, 768)
    struct Case {
        // Both answers are given for each point, so a point inside one button also has to be
        // outside the other.
        float x, y;
        bool back, cont;
    };
    const Case cases[] = {
        {1, 695, true, false},     {137, 767, true, false},  {0, 700, false, false},
        {138, 700, false, false},  {50, 694, false, false},  {50, 768, false, false},
        {855, 695, false, true},   {1023, 767, false, true}, {854, 700, false, false},
        {1024, 700, false, false}, {900, 694, false, false}, {900, 768, false, false},
        {500, 700, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(on_back_button(c.x, c.y), c.back) << c.x << ", " << c.y;
        EXPECT_EQ(on_continue_button(c.x, c.y), c.cont) << c.x << ", " << c.y;
    }
}

TEST_F(Menus, SettingsRowBoxesAreStrict)
{
    // row 0: x in (362, 662), y in (384, 416)
    const Point points[] = {
        {363, 385, 0},  {661, 415, 0},  {512, 400, 0},  {362, 400, -1},
        {662, 400, -1}, {512, 384, -1}, {512, 416, -1}, {512, 434, -1},  // no second row
    };
    // The row is 300 by 32 pixels around (512, 400), the middle column of the window: 512 - 150 =
    // 362 and 400 - 16 = 384.
    for (const Point& p : points)
        EXPECT_EQ(settings_row_at(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

// ---- main menu ----

TEST_F(Menus, PointerMotionSelectsTheItemUnderIt)
{
    send(menu_event, motion_event(800, 540));
    EXPECT_EQ(selected, 0);
    // (700 - 528) / 40 = 4.3, so the pointer is inside item 4.
    send(menu_event, motion_event(800, 700));
    EXPECT_EQ(selected, 4);
    send(menu_event, motion_event(738, 700));  // on the left edge
    EXPECT_EQ(selected, -1);
    // the pointer is followed behind an open panel too
    help = true;
    send(menu_event, motion_event(800, 660));
    EXPECT_EQ(selected, 3);
}

TEST_F(Menus, ClickOnStartEndsTheMenuOtherClicksDoNot)
{
    // A click acts on the item that the last motion selected, not on its own coordinates. This
    // press lies inside Start's box and still does nothing, because selected is -1.
    send(menu_event, press_event(800, 540));  // no motion yet: nothing selected
    EXPECT_FALSE(done);
    send(menu_event, motion_event(800, 540));
    send(menu_event, press_event(800, 540, SDL_BUTTON_RIGHT));
    send(menu_event, press_event(800, 540, SDL_BUTTON_MIDDLE));
    EXPECT_FALSE(done);
    // Moving away clears the selection, so the press that follows finds nothing to act on although
    // it is over Start again.
    send(menu_event, motion_event(10, 10));
    send(menu_event, press_event(800, 540));  // selected went back to -1
    EXPECT_FALSE(done);
    EXPECT_FALSE(help || credits);
    send(menu_event, motion_event(800, 540));
    send(menu_event, press_event(800, 540));
    EXPECT_TRUE(done);
}

TEST_F(Menus, AnOpenPanelOnlyAnswersItsBackButton)
{
    // Looping over pointers to the two flags puts both panels through the same steps; the flags
    // are cleared first so that just one panel is open in each pass.
    for (bool* panel : {&help, &credits}) {
        help = credits = false;
        *panel = true;
        // The motion selects item 0 even behind the panel, so the press after it would start the
        // game if the open panel did not take the click first.
        send(menu_event, motion_event(800, 540));  // over Start
        send(menu_event, press_event(800, 540));
        EXPECT_FALSE(done);
        EXPECT_TRUE(*panel);
        send(menu_event, press_event(138, 700));  // just outside the back button
        EXPECT_TRUE(*panel);
        send(menu_event, press_event(60, 720, SDL_BUTTON_RIGHT));
        EXPECT_TRUE(*panel);
        send(menu_event, press_event(60, 720));
        EXPECT_FALSE(help || credits);
        EXPECT_FALSE(done);
        // Closing the panel leaves the selection as the last motion set it: the presses near the
        // back button carry other coordinates but do not change selected.
        EXPECT_EQ(selected, 0);
    }
}

TEST_F(Menus, OtherKeysDoNothing)
{
    send(menu_event, key_event(SDLK_RETURN));
    send(menu_event, key_event(SDLK_w));
    EXPECT_FALSE(done || help || credits);
}

TEST_F(MenusDeathTest, EscapeAndQQuitFromEveryStateSavingTheSettings)
{
    // the switch is off, so the file can only come from exit() in the child
    music_enabled = false;
    // The null entry stands for the plain main menu with no panel open.
    const std::vector<bool*> states = {nullptr, &help, &credits};
    for (bool* panel : states) {
        for (SDLKey key : {SDLK_ESCAPE, SDLK_q}) {
            help = credits = false;
            if (panel)
                *panel = true;
            // Without this, the file written in the previous pass would satisfy the read below
            // even if this exit saved nothing.
            remove(settings_file().c_str());
            SDL_Event e = key_event(key);
            // EXPECT_EXIT runs the handler in a child process, so the exit does not end the test
            // run. The child's changes to globals are lost to the parent, but the file it writes
            // stays on disk to be read.
            EXPECT_EXIT(menu_event(&e), testing::ExitedWithCode(0), "");
            EXPECT_EQ(home.read(".vrondel.cfg"), "music no\n");
        }
    }
}

TEST_F(MenusDeathTest, QuitItemExitsWithTheSettingsSaved)
{
    music_enabled = false;
    send(menu_event, motion_event(800, 740));
    // The press only acts on a selected item, so the test stops here if the motion missed: (740 -
    // 528) / 40 = 5.3 gives item 5.
    ASSERT_EQ(selected, 5);
    SDL_Event e = press_event(800, 740);
    EXPECT_EXIT(menu_event(&e), testing::ExitedWithCode(0), "");
    EXPECT_EQ(home.read(".vrondel.cfg"), "music no\n");
}

TEST_F(Menus, CreditsNameThisBuildAndTheMakers)
{
    std::vector<std::string> lines;
    std::string text = credits_text();
    // The <= lets a text that ends in a newline yield a last empty line: "a\n" gives "a" and then
    // "". When no newline is left, end becomes the size and a moves one past it, which ends the
    // loop.
    for (size_t a = 0; a <= text.size();) {
        size_t end = text.find('\n', a);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(a, end - a));
        a = end + 1;
    }
    // This must be an ASSERT, because the checks below index lines up to 9.
    ASSERT_EQ(lines.size(), 10u) << text;
    EXPECT_EQ(lines[0], "Zindrel (version " ZINDREL_VERSION ")");
    // rfind with position 0 can match only at the start of the line, so this is a prefix test; the
    // size check after it requires something to follow the three characters.
    EXPECT_EQ(lines[1].rfind("by ", 0), 0u);
    EXPECT_GT(lines[1].size(), 3u);
    for (int blank : {2, 4, 7})
        EXPECT_EQ(lines[blank], "");
    EXPECT_FALSE(lines[3].empty());
    for (int maker : {5, 8}) {
        const std::string& line = lines[maker];
        size_t open = line.find(" <");
        // The search for '@' starts from open, so the test must stop when there is no " <" to
        // start from.
        ASSERT_NE(open, std::string::npos) << line;
        EXPECT_GT(open, 0u);
        EXPECT_EQ(line.back(), '>');
        EXPECT_NE(line.find('@', open), std::string::npos) << line;
    }
    EXPECT_EQ(lines[6], "Code, graphics, models");
    EXPECT_EQ(lines[9], "Models, graphics, sounds");
}

TEST_F(Menus, TheLatheTurnsThirtyDegreesPerSecond)
{
    // The argument is in milliseconds: 1000 of them turn the lathe by 30 degrees. EXPECT_FLOAT_EQ
    // accepts a difference of 4 float steps, and near 3000000 a step is 0.25, so the last case
    // below tolerates one degree.
    EXPECT_FLOAT_EQ(lathe_angle(0), 0);
    EXPECT_FLOAT_EQ(lathe_angle(1000), 30);
    EXPECT_FLOAT_EQ(lathe_angle(12000), 360);
    EXPECT_FLOAT_EQ(lathe_angle(1), 0.03f);
    // still exact to the degree after more than a day
    EXPECT_FLOAT_EQ(lathe_angle(100000000), 3000000);
}

// ---- settings ----

TEST_F(Menus, ClickOnTheRowTogglesTheSettingAndWritesNoFile)
{
    // The sound code's log on stdout is the evidence for what the toggles did to the music, so
    // capturing has to begin before the first click.
    testing::internal::CaptureStdout();
    send(settings_event, press_event(512, 400));
    EXPECT_FALSE(music_enabled);
    send(settings_event, press_event(363, 415));
    EXPECT_TRUE(music_enabled);
    std::string log = testing::internal::GetCapturedStdout();
    // turning music off stops it at once; turning it on starts nothing
    EXPECT_EQ(log, "playing: (none)\n");
    EXPECT_FALSE(done);
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(Menus, ClicksOnTheRowsEdgesChangeNothing)
{
    for (SDL_Event e : {press_event(512, 384), press_event(662, 400), press_event(362, 400),
                        press_event(512, 416), press_event(512, 400, SDL_BUTTON_RIGHT)}) {
        send(settings_event, e);
        // Checked after each click, since two unwanted toggles would cancel out and go unnoticed
        // at the end.
        EXPECT_TRUE(music_enabled);
        EXPECT_FALSE(done);
    }
}

TEST_F(Menus, SettingsAreLeftByBackEscapeAndQWithoutQuitting)
{
    for (SDL_Event e : {press_event(60, 720), key_event(SDLK_ESCAPE), key_event(SDLK_q)}) {
        // done has to be cleared for each event, or the first one to leave the screen would make
        // the later ones pass as well.
        done = false;
        send(settings_event, e);
        EXPECT_TRUE(done);
        EXPECT_TRUE(music_enabled);
    }
    done = false;
    send(settings_event, key_event(SDLK_RETURN));
    send(settings_event, press_event(138, 720));
    EXPECT_FALSE(done);
}

// ---- mission briefing and level result ----

TEST_F(Menus, PointerPansTheRowFromMinusToPlusAHalf)
{
    // The target is x / width - 0.5, and only the target moves here; scroll.value follows it when
    // a frame advances. The last pixel, 1023, gives about 0.499, so +0.5 itself is not reached.
    send(result_event, motion_event(0, 300));
    EXPECT_FLOAT_EQ(scroll.target, -0.5f);
    send(result_event, motion_event(512, 300));
    EXPECT_FLOAT_EQ(scroll.target, 0);
    send(result_event, motion_event(1023, 300));
    EXPECT_FLOAT_EQ(scroll.target, 1023.0f / 1024 - 0.5f);
    EXPECT_FALSE(done);
}

TEST_F(Menus, ResultScreensContinueByButtonEscapeAndQ)
{
    for (SDL_Event e : {press_event(855, 767), key_event(SDLK_ESCAPE), key_event(SDLK_q)}) {
        done = false;
        send(result_event, e);
        EXPECT_TRUE(done);
    }
    done = false;
    for (SDL_Event e : {press_event(854, 700), press_event(900, 694), press_event(900, 700, SDL_BUTTON_RIGHT),
                        key_event(SDLK_RETURN), key_event(SDLK_SPACE)}) {
        send(result_event, e);
        EXPECT_FALSE(done);
    }
}

TEST_F(Menus, LevelsCountTheirShapesAndMaxima)
{
    struct Case {
        int level, shapes, max_sum;
    };
    // These figures pin the level table: a change to the shapes or scores of one of these levels
    // has to be made here too.
    const Case cases[] = {{0, 3, 4000}, {1, 4, 7000}, {2, 5, 16000}, {5, 1, 10000}};
    for (const Case& c : cases) {
        EXPECT_EQ(count_shapes(&levels[c.level]), c.shapes) << c.level;
        EXPECT_EQ(level_max_score(&levels[c.level]), c.max_sum) << c.level;
    }
}

TEST_F(Menus, CheerFromThreeQuartersOfTheMaximumRoundedDown)
{
    struct Case {
        int level_score, max_sum;
        bool cheer;
    };
    // The threshold is 3 * max_sum / 4 in integers, with the multiplication first. The case {0, 2}
    // depends on that order: 6 / 4 = 1 refuses a score of 0, while 2 / 4 * 3 = 0 would cheer it.
    const Case cases[] = {
        {3000, 4000, true},  {2999, 4000, false}, {3000, 4001, true},  // 12003 / 4 = 3000
        {2999, 4001, false}, {3, 5, true},        {2, 5, false},
        {0, 0, true},        {0, 1, true},  // 3 / 4 = 0
        {0, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cheer_due(c.level_score, c.max_sum), c.cheer) << c.level_score << " of " << c.max_sum;
}

TEST_F(Menus, PassFromTheMinimumScoreOn)
{
    for (int l : {0, 5}) {
        level = &levels[l];
        // The minimum itself passes and one point less does not, so the comparison is inclusive.
        level_score = level->min_score;
        EXPECT_TRUE(level_passed()) << l;
        level_score = level->min_score - 1;
        EXPECT_FALSE(level_passed()) << l;
    }
}

TEST_F(Menus, ShapeLabelsAreSpacedASixthApartAroundTheMiddle)
{
    struct Case {
        int n;
        // Holds one expected position for each of the n labels, since the loop below reads x[0] to
        // x[n - 1].
        std::vector<float> x;  // at scroll 0 in a 1024-pixel window
    };
    const Case cases[] = {
        {1, {448}},
        {4, {192, 362, 532, 702}},
        {5, {107, 277, 447, 617, 787}},
    };
    for (const Case& c : cases)
        for (int j = 0; j < c.n; j++)
            EXPECT_FLOAT_EQ(shape_label_x(j, c.n), c.x[j]) << j << " of " << c.n;
    scr_width = 800;  // 800 / 12 and 800 / 6 round down
    // The first label is at 400 - 64 - 3 * 800 / 12 = 136. Each step is 800 / 6 = 133, so the
    // fourth is at 136 + 3 * 133 = 535.
    EXPECT_FLOAT_EQ(shape_label_x(0, 4), 136);
    EXPECT_FLOAT_EQ(shape_label_x(3, 4), 535);
}

TEST_F(Menus, LabelsAndShapesPanTogether)
{
    scroll.value = -0.5f;  // pointer at the left edge
    // At the left end of the pan the first shape comes to the middle: 107 + 341.33 is about 448,
    // where a single label stands, and its shape's row position becomes 0 likewise. The pan is
    // computed in floats, so this part is not rounded down.
    EXPECT_FLOAT_EQ(shape_label_x(0, 5), 107 + 1024.0f * 4 / 12);
    EXPECT_FLOAT_EQ(shape_label_x(3, 4), 702 + 1024.0f * 3 / 12);
    EXPECT_FLOAT_EQ(shape_row_y(0, 3), -20 + 20);
    EXPECT_FLOAT_EQ(shape_row_y(2, 3), 20 + 20);
    scroll.value = 0.5f;
    EXPECT_FLOAT_EQ(shape_label_x(1, 4), 362 - 1024.0f * 3 / 12);
    EXPECT_FLOAT_EQ(shape_row_y(1, 4), -10 - 30);
    // one shape stays centred whatever the pan
    for (float s : {-0.5f, 0.0f, 0.3f}) {
        // The pan is proportional to n - 1, which is 0 for one shape.
        scroll.value = s;
        EXPECT_FLOAT_EQ(shape_label_x(0, 1), 448);
        EXPECT_FLOAT_EQ(shape_row_y(0, 1), 0);
    }
}

TEST_F(Menus, ShapesStandTwentyUnitsApartCentredOnTheView)
{
    // Shape j of n stands at 20 * j - 10 * (n - 1): for n = 4 that runs from -30 to 30 with no
    // shape at 0.
    EXPECT_FLOAT_EQ(shape_row_y(0, 3), -20);
    EXPECT_FLOAT_EQ(shape_row_y(1, 3), 0);
    EXPECT_FLOAT_EQ(shape_row_y(2, 3), 20);
    EXPECT_FLOAT_EQ(shape_row_y(0, 4), -30);
    EXPECT_FLOAT_EQ(shape_row_y(3, 4), 30);
}

TEST_F(Menus, FramesMoveThePanAndTheSlideWithTheirOwnStiffness)
{
    scroll.target = 0.5f;
    ui_anim.value = 74;
    // Copies taken before the frame advances serve as the reference: they are stepped by hand with
    // stiffness 300 for the pan and 100 for the slide, and the screen's own springs must match.
    Spring<float> pan = scroll, slide = ui_anim;
    advance_finish(0.05f);
    pan.update(0.05f, 300);
    slide.update(0.05f, 100);
    EXPECT_FLOAT_EQ(scroll.value, pan.value);
    EXPECT_FLOAT_EQ(ui_anim.value, slide.value);
    // The comparisons above would also hold if no spring moved at all; these two checks rule that
    // out.
    EXPECT_LT(ui_anim.value, 74);
    EXPECT_GT(scroll.value, 0);

    ui_anim = Spring<float>();
    ui_anim.value = 74;
    advance_mission(0.05f);  // the mission screen has no sliding widgets
    // pan is not copied again, so it now holds two steps, one for each advance call that moved
    // scroll.
    pan.update(0.05f, 300);
    EXPECT_FLOAT_EQ(scroll.value, pan.value);
    EXPECT_FLOAT_EQ(ui_anim.value, 74);
}

// ---- high scores ----

TEST_F(Menus, NameEntryIsOfferedOnlyAboveTheFifthScore)
{
    struct Case {
        int fifth, score;
        bool offered;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {500, 500, false}, {500, 501, true}, {500, 20, false}};
    for (const Case& c : cases) {
        // The other entries are set far above the scores tried, so an offer at 501 against 500
        // shows that only the last entry decides.
        for (int& s : scores)
            s = 9999;
        scores[NUM_HIGHSCORES - 1] = c.fifth;
        score = c.score;
        EXPECT_EQ(makes_the_list(), c.offered) << c.fifth << " vs " << c.score;
    }
}

TEST_F(Menus, WithoutNameEntryOnlyEscapeAndBackLeave)
{
    // The letter q leaves the other screens but not this one; only Escape and the back button set
    // done here.
    for (SDL_Event e : {key_event(SDLK_q, 'q'), key_event(SDLK_RETURN, 13), key_event(SDLK_BACKSPACE, 8),
                        press_event(138, 700), press_event(60, 700, SDL_BUTTON_RIGHT)}) {
        send(highscores_event, e);
        EXPECT_FALSE(done);
        EXPECT_FALSE(writing);
    }
    send(highscores_event, key_event(SDLK_ESCAPE, 27));
    EXPECT_TRUE(done);
    done = false;
    send(highscores_event, press_event(60, 700));
    EXPECT_TRUE(done);
}

TEST(HighscoreText, ErrorsShowAsOneShortLine)
{
    // The limit of 200 bytes includes the three dots, so a cut line keeps 197 bytes of the text.
    // The dots appear when text is lost, as with a second line, but not when only a closing line
    // break is dropped.
    const std::string long_reason = "HTTP error (500): " + std::string(4500000, 'x');
    struct Case {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"short", "Can not to connect to host", "Can not to connect to host"},
        {"empty", "", ""},
        {"exactly the limit", std::string(200, 'a'), std::string(200, 'a')},
        {"one byte over", std::string(201, 'a'), std::string(197, 'a') + "..."},
        {"a huge reason phrase", long_reason, long_reason.substr(0, 197) + "..."},
        {"two lines", "first\nsecond", "first..."},
        {"a line break at the end", "first\r\n", "first"},
        {"a long first line of two", std::string(300, 'b') + "\nc", std::string(197, 'b') + "..."},
    };
    for (const Case& c : cases) {
        std::string shown = message_line(c.text);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_LE(shown.size(), MAX_MESSAGE) << c.what;
    }
}

TEST(HighscoreText, ListNamesAreCutToTheLongestNameTheServiceKeeps)
{
    // One byte above the ASCII range per character, so the limit of 64 is counted in bytes.
    const std::string longest(64, '\xe4');  // the service keeps 64 bytes of a name
    struct Case {
        const char* what;
        std::string line, name;
    } cases[] = {
        {"the longest name", "1500 " + longest, " " + longest},
        {"one byte more", "1500 " + longest + "z", " " + longest},
        {"a huge name", "1500 " + std::string(4500000, 'n'), " " + std::string(64, 'n')},
        {"no separating space", "1500" + longest + "z", longest},
        {"no score", std::string(100000, 'w'), std::string(64, 'w')},
    };
    for (const Case& c : cases) {
        // Fresh arrays for each case, so no result can be left over from the one before; this
        // scores hides the global list of the same name.
        int scores[NUM_HIGHSCORES];
        std::string names[NUM_HIGHSCORES];
        parse_highscores(c.line + "\n900 Bob\n", scores, names);
        // The space after the score stays in the name and is not counted in the limit: " " and 64
        // bytes make 65. A line with no score is taken as a name from its first byte.
        EXPECT_EQ(names[0], c.name) << c.what;
        // The second line must still be read properly after the first was cut, whatever the length
        // of that first line.
        EXPECT_EQ(names[1], " Bob") << c.what;
    }
}

TEST(HighscoreText, NameEntryTypesPrintableLatin1Only)
{
    // u is an int because a Uint16 would wrap from 0xFFFF to 0 and the loop would not end. The gap
    // from 0x7F to 0x9F holds control characters, which a name may not contain.
    for (int u = 0; u < 0x10000; u++) {
        bool printable = (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF);
        EXPECT_EQ(typable(Uint16(u)), printable) << "U+" << std::hex << u;
    }
}
