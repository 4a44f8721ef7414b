// test_menus.cpp: the menu screens in a real window: panels, sub-screens that
// keep the main menu's selection, the settings box, the mission and result
// screens with their stamp and sliding widgets, and name entry
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../unit/test_menus_events.h"
#include "core/utils.h"
#include "fixtures/gl_fixtures.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/gl.h"
#include "screens/menus_internal.h"
#include "screens/play.h"
#include "sim/wood.h"

using namespace menu_state;

namespace {

const char* const DEBIAN_VERA = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

// One row serves both sides of a test: menu_data() writes the file at this size filled with rgb,
// and colour_of() later looks rgb up by name to say what the screen should show.
struct Picture {
    const char* file;  // null in the end record
    int width, height;
    std::array<int, 3> rgb;
};

// Every picture the menu screens load, each a solid colour of its own so that
// a pixel tells which one is drawn there.
const Picture PICTURES[] = {
    {"logo.png", 512, 128, {90, 90, 90}},
    {"menu_start.png", 512, 80, {250, 0, 250}},
    {"menu_help.png", 512, 80, {60, 60, 60}},
    {"menu_high.png", 512, 80, {60, 60, 60}},
    {"menu_settings.png", 512, 80, {60, 60, 60}},
    {"menu_credits.png", 512, 80, {60, 60, 60}},
    {"menu_quit.png", 512, 80, {60, 60, 60}},
    {"back_button.png", 138, 64, {0, 0, 160}},
    {"continue_button.png", 160, 64, {0, 160, 160}},
    {"magix.png", 144, 96, {0, 250, 250}},
    {"help.png", 450, 100, {250, 250, 0}},
    {"checked.png", 32, 32, {0, 250, 0}},
    {"refused.png", 32, 32, {250, 120, 0}},
    {"mission.png", 512, 128, {90, 90, 90}},
    {"finished.png", 512, 128, {90, 90, 90}},
    {"failed.png", 300, 128, {250, 0, 0}},
    {"highscores.png", 512, 128, {90, 90, 90}},
    {"entername.png", 320, 64, {200, 100, 200}},
    {"digits.png", 256, 32, {220, 220, 220}},
    {nullptr, 0, 0, {0, 0, 0}},
};

// Walks the table to its null record and returns a reference into it. An unlisted name throws, so
// a misspelt file fails the test instead of matching some other colour. Rows that share a colour,
// such as the 90 grey titles, can't be told apart this way.
const std::array<int, 3>& colour_of(const char* file)
{
    for (const Picture* p = PICTURES; p->file; p++)
        if (std::string(p->file) == file)
            return p->rgb;
    throw std::runtime_error(file);
}

// a short tone as an MP3, the way the game's effects are stored
void write_tone_mp3(const std::string& dir, const std::string& name)
{
    // ASSERT_TRUE returns from this helper alone, so after a failed encode menu_data() still goes
    // on to its next file.
    ASSERT_TRUE(write_mp3(dir + "/" + name, sine_tone(440, 4410, 2, 8000), 2, 44100, "-m j")) << "lame";
}

// The data directory of these tests, made once per process.
const std::string& menu_data()
{
    // Static, so it outlives each fixture and every test enters the same directory.
    static TempDir dir;
    static bool made = false;
    if (!made) {
        // Set before the writing starts, so a later call doesn't begin again even if a write
        // threw.
        made = true;
        for (const Picture* p = PICTURES; p->file; p++)
            write_png(dir.file(p->file), p->width, p->height, PNG_COLOR_TYPE_RGBA, 8,
                      make_pixels(p->width, p->height, 4, [p](int, int, unsigned char* px) {
                          px[0] = p->rgb[0];
                          px[1] = p->rgb[1];
                          px[2] = p->rgb[2];
                          // Opaque, so under the white current colour a blended draw still shows
                          // the table's colour, whatever lies behind it.
                          px[3] = 255;
                      }));
        write_flat_jpeg(dir.file("wood.jpg"), 64);
        write_flat_jpeg(dir.file("noise.jpg"), 32);
        write_tone_mp3(dir.path(), "hayjoo.mp3");
        write_tone_mp3(dir.path(), "lobby.mp3");
    }
    return dir.path();
}

// Empties the SDL queue. A key left over from an earlier test would otherwise be the first thing
// read by a screen that runs its own event loop.
void drop_pending_events()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

// Queues an event for a screen that runs its own loop, such as settings() or mission(). It has to
// be called before the screen is entered, since that call returns only once an event has ended it.
// SDL copies the event, so passing the parameter's address is fine.
void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// Puts the menu globals into a known state before each test and resets the ones that would leak
// into the next. Tests drive a screen in two ways: send() calls a handler directly and checks the
// state it leaves, while push() queues the key that ends a screen's own loop.
class MenuScreens : public testing::Test {
protected:
    const Level* saved_level = nullptr;
    // Built with the fixture, before SetUp(), and destroyed after TearDown(), so the screens find
    // their pictures and sounds by bare file name for the whole test.
    WorkingDir in_data{menu_data()};

    void SetUp() override
    {
        // The font is a global that stays open between tests, so only the first test to find it
        // null starts SDL_ttf and opens it.
        if (!font) {
            ASSERT_EQ(TTF_Init(), 0);
            font = TTF_OpenFont(DEBIAN_VERA, 12);
        }
        ASSERT_NE(font, nullptr);
        saved_level = level;
        level = &levels[0];
        drop_pending_events();
        done = help = credits = writing = false;
        // Menu items count from 0, so -1 means that none is selected.
        selected = -1;
        scroll = Spring<float>();
        ui_anim = Spring<float>();
        // A score above 0 would make the High scores item start name entry.
        score = 0;
        music_enabled = false;  // the tests listen to effects, not music
        // Black background and white current colour: the checks for unlit pixels rely on the
        // first, the comparisons with table colours on the second, because the current colour
        // tints what is drawn.
        glClearColor(0, 0, 0, 1);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override
    {
        // Name entry turns key translation on, and a test may end with the entry still open, as
        // the one with the empty name does.
        SDL_EnableUNICODE(0);
        level = saved_level;
        score = 0;
        music_enabled = true;
    }

    // Calls the handler at once, without the event queue, so its effect can be checked on the next
    // line.
    void send(void (*handler)(const SDL_Event*), SDL_Event e) { handler(&e); }

    // the picture's colour is what is drawn at (x, y)
    testing::AssertionResult shows(const char* file, int x, int y)
    {
        // 8 is the tolerance allowed to near_color(), small against the gaps between the colours
        // these tests need to tell apart.
        return near_color(pixel_at(x, y), colour_of(file), 8);
    }
};

// a label's size as made from text with the game's font
std::array<int, 2> label_size(const std::string& text)
{
    // Renders the text the way the screens do and reports the texture size. Sizes are rounded up
    // to powers of two, so equal sizes don't prove equal texts: with 15 pixel lines, two lines
    // need 30 rows and get 32.
    Text t;
    t.init(font, text);
    return {t.width, t.height};
}

}  // namespace

// ---- main menu ----

TEST_F(MenuScreens, ItemsShowUntilAPanelOpens)
{
    int w = scr_width, h = scr_height;
    draw_menu();
    // Items start at (w - 286, h - 240), are drawn at half size, 256 x 40, and follow each other
    // every 40 pixels. The probes sit 2 pixels inside the top left corner, 3 inside the bottom
    // right one, and 2 beyond the right edge.
    EXPECT_TRUE(shows("menu_start.png", w - 286 + 2, h - 240 + 2));
    EXPECT_TRUE(shows("menu_start.png", w - 286 + 253, h - 240 + 37));  // half of 512 x 80
    EXPECT_FALSE(shows("menu_start.png", w - 286 + 258, h - 240 + 20));
    EXPECT_FALSE(shows("help.png", w / 2 - 225 + 5, h / 2 + 125));

    // 60 pixels below the first item's top lies in the second row, 40 to 79, hence item 1.
    send(menu_event, motion_event(w - 200, h - 240 + 60));
    ASSERT_EQ(selected, 1);
    send(menu_event, press_event(w - 200, h - 240 + 60));
    ASSERT_TRUE(help);
    EXPECT_EQ((std::array<int, 2>{largetext.width, largetext.height}), label_size(HELP_TEXT));
    draw_menu();
    EXPECT_TRUE(shows("help.png", w / 2 - 225 + 5, h / 2 + 125));
    EXPECT_TRUE(shows("back_button.png", 15, h - 70));
    EXPECT_FALSE(shows("menu_start.png", w - 286 + 2, h - 240 + 2));

    send(menu_event, press_event(60, h - 30));
    EXPECT_FALSE(help);
    draw_menu();
    EXPECT_TRUE(shows("menu_start.png", w - 286 + 2, h - 240 + 2));
}

TEST_F(MenuScreens, CreditsShowTheirTextAndPicture)
{
    int w = scr_width, h = scr_height;
    send(menu_event, motion_event(w - 200, h - 240 + 4 * 40 + 20));
    ASSERT_EQ(selected, 4);
    send(menu_event, press_event(w - 200, h - 240 + 4 * 40 + 20));
    ASSERT_TRUE(credits);
    EXPECT_EQ((std::array<int, 2>{largetext.width, largetext.height}), label_size(credits_text()));
    draw_menu();
    EXPECT_TRUE(shows("magix.png", w / 2 - 72 + 3, h - 100 + 3));
    EXPECT_FALSE(shows("help.png", w / 2 - 225 + 5, h / 2 + 125));
    // x 137 on the window's last row still closes the panel, so the button's active area reaches
    // down to the window's edge.
    send(menu_event, press_event(137, h - 1));
    EXPECT_FALSE(credits);
}

TEST_F(MenuScreens, SubScreensLeaveTheMenuOpenWithItsSelection)
{
    int w = scr_width, h = scr_height;
    // 2: High scores (score 0, so no name entry whatever the service says); 3: Settings
    for (int item : {2, 3}) {
        int y = h - 240 + 40 * item + 20;
        send(menu_event, motion_event(w - 200, y));
        ASSERT_EQ(selected, item);
        // Queued first because the press below runs the whole sub-screen inside menu_event();
        // without a waiting key that call wouldn't return.
        push(key_event(SDLK_ESCAPE));
        send(menu_event, press_event(w - 200, y));
        // Leaving a sub-screen sets done, so menu_event() must hand it back as false or the main
        // menu would close as well.
        EXPECT_FALSE(done) << item;
        EXPECT_EQ(selected, item);
        EXPECT_FALSE(writing);
        EXPECT_FALSE(music_enabled);
    }
}

// ---- settings ----

TEST_F(MenuScreens, TheBoxFollowsTheSwitch)
{
    push(key_event(SDLK_q));
    settings();  // makes the row labels; "q" leaves at once
    EXPECT_TRUE(done);
    int x = scr_width / 2 - 150 + 4, y = scr_height / 2 + 4;
    music_enabled = true;
    draw_settings();
    EXPECT_TRUE(shows("checked.png", x, y));
    // Half the window's width is 150 pixels right of the box's left edge, well past its 32 pixels,
    // so a press on the row's text flips the switch too.
    send(settings_event, press_event(scr_width / 2, scr_height / 2 + 16));
    EXPECT_FALSE(music_enabled);
    draw_settings();
    EXPECT_TRUE(shows("refused.png", x, y));
    EXPECT_TRUE(shows("back_button.png", 15, scr_height - 70));
}

// ---- mission briefing and level result ----

TEST_F(MenuScreens, TheMissionOfLevelOneShowsItsTextAndThreeShapes)
{
    push(key_event(SDLK_q));
    mission();  // "q" continues: this test is still running afterwards
    EXPECT_TRUE(done);
    std::string text =
        strf("%s\n\nTime limit: 210 seconds\nMinimum required score: 1000", levels[0].description);
    EXPECT_EQ((std::array<int, 2>{largetext.width, largetext.height}), label_size(text));
    for (int j = 0; j < 3; j++)
        EXPECT_NE(shape_text[j].m_texture, INVALID_TEXTURE) << j;
    EXPECT_EQ((std::array<int, 2>{shape_text[2].width, shape_text[2].height}), label_size("Max score: 2000"));

    scroll = Spring<float>();
    draw_mission();
    EXPECT_TRUE(shows("continue_button.png", scr_width - 165, scr_height - 70));
    // the middle shape stands below the middle of the view, lit; nothing above it
    std::array<int, 3> wood = pixel_at(scr_width / 2, scr_height * 85 / 100);
    // The lit wood's exact colour isn't predicted; a channel sum above 60, an average over 20, is
    // enough to tell it from the black background.
    EXPECT_GT(wood[0] + wood[1] + wood[2], 60);
    EXPECT_TRUE(near_color(pixel_at(scr_width / 2, scr_height / 5), {0, 0, 0}));
}

TEST_F(MenuScreens, TheCheerStartsAtThreeQuartersOfTheMaximum)
{
    // level 1: 1000 + 1000 + 2000
    std::fill(std::begin(shape_score), std::end(shape_score), 0);
    // 1000 + 1000 + 1000 = 3000 is exactly three quarters of 4000, so the limit itself counts; one
    // point less, 2999, does not.
    shape_score[0] = 1000;
    shape_score[1] = 1000;
    shape_score[2] = 1000;
    EXPECT_TRUE(open_finish());
    EXPECT_EQ(level_score, 3000);
    shape_score[2] = 999;
    EXPECT_FALSE(open_finish());
    EXPECT_EQ(level_score, 2999);
    // open_finish() only prepares the screen: the animation is set to run from 74 down to 0, and
    // no event loop has run yet.
    EXPECT_FLOAT_EQ(ui_anim.value, 74);
    EXPECT_FLOAT_EQ(ui_anim.target, 0);
    EXPECT_FALSE(done);
    // a shape never reached counts 0
    EXPECT_EQ((std::array<int, 2>{shape_text[2].width, shape_text[2].height}),
              label_size("Score: 999\nMax score: 2000"));
}

TEST_F(MenuScreens, TheLevelIsPassedFromItsMinimumScore)
{
    // Static because the global level still points here after the test body has returned, until
    // TearDown() restores the saved one. The last field is the minimum score.
    static const Level exam = {levels[0].shapes, "Exam", "lobby.mp3", 60, 2500};
    level = &exam;
    std::fill(std::begin(shape_score), std::end(shape_score), 0);
    shape_score[0] = 2000;
    shape_score[1] = 500;
    // Each finish() call uses up one leaving key, so each needs its own push beforehand. 2000 +
    // 500 meets the minimum of 2500 exactly, and 2499 misses it.
    push(key_event(SDLK_ESCAPE));
    EXPECT_TRUE(finish());
    EXPECT_EQ(level_score, 2500);
    shape_score[1] = 499;
    push(key_event(SDLK_q));
    EXPECT_FALSE(finish());
    EXPECT_EQ(level_score, 2499);
}

TEST_F(MenuScreens, TheStampZoomsInOnAFailedLevel)
{
    int w = scr_width, h = scr_height;
    std::fill(std::begin(shape_score), std::end(shape_score), 0);
    open_finish();  // 0 of level 1's 1000: failed
    ui_anim.value = 0;
    draw_finish();
    // the stamp's point (150, 64) sits at (w / 2, h / 2 + 40)
    EXPECT_TRUE(shows("failed.png", w / 2 - 148, h / 2 + 40 - 62));
    // The picture is 300 x 128 with its centre on that point, so it reaches 150 pixels to each
    // side: 148 is still inside, 152 just outside.
    EXPECT_TRUE(shows("failed.png", w / 2 + 148, h / 2 + 40 + 62));
    EXPECT_FALSE(shows("failed.png", w / 2 + 152, h / 2 + 40));
    EXPECT_TRUE(shows("continue_button.png", w - 165, h - 70));
    // at the start the stamp is 75 times its size and covers the screen,
    // and the continue button is still below the window's edge
    ui_anim.value = 74;
    draw_finish();
    EXPECT_TRUE(shows("failed.png", 20, h / 2));
    EXPECT_FALSE(shows("continue_button.png", w - 165, h - 70));

    // 1000 is level 1's minimum, so the level now counts as passed and no stamp is drawn.
    shape_score[0] = 1000;
    open_finish();
    ui_anim.value = 0;
    draw_finish();
    EXPECT_FALSE(shows("failed.png", w / 2 - 148, h / 2 + 40 - 62));
}

// ---- high scores and name entry ----

TEST_F(MenuScreens, NameEntryTakesLatin1BytesAndBackspace)
{
    score = 500;
    start_name_entry();
    ASSERT_TRUE(writing);
    // An argument of -1 only asks for the current setting and leaves it unchanged.
    EXPECT_EQ(SDL_EnableUNICODE(-1), 1);
    // The label shows the typed name followed by an underscore as cursor, so an empty name gives
    // "_" alone.
    EXPECT_EQ((std::array<int, 2>{input.width, input.height}), label_size("_"));

    struct Key {
        SDLKey sym;
        Uint16 unicode;
        const char* name_after;
    };
    // The rows are one running sequence, each starting from the name the row before left, so their
    // order matters. They probe both sides of the accepted ranges: 31, 0x7F, 0x80 and 0x9F are
    // refused, space and 0xFF taken. 0x263A must be refused, not cut to its low byte 0x3A, which
    // would add a colon.
    const Key keys[] = {
        {SDLK_BACKSPACE, 8, ""},  // nothing to remove
        {SDLK_j, 'J', "J"},
        {SDLK_q, 'q', "Jq"},  // a letter here, not a way out
        {SDLK_SPACE, ' ', "Jq "},
        {SDLK_a, 0xE4, "Jq \xe4"},  // Latin-1 a-umlaut as one byte
        {SDLK_F1, 0, "Jq \xe4"},
        {SDLK_a, 31, "Jq \xe4"},
        {SDLK_a, 0x263A, "Jq \xe4"},  // outside Latin-1
        {SDLK_DELETE, 0x7F, "Jq \xe4"},
        {SDLK_a, 0x80, "Jq \xe4"},  // Latin-1's second control block
        {SDLK_a, 0x9F, "Jq \xe4"},
        {SDLK_a, 0xFF, "Jq \xe4\xff"},
        {SDLK_BACKSPACE, 8, "Jq \xe4"},
        {SDLK_BACKSPACE, 8, "Jq "},
    };
    for (const Key& k : keys) {
        send(highscores_event, key_event(k.sym, k.unicode));
        EXPECT_EQ(input_buf, k.name_after);
        EXPECT_EQ((std::array<int, 2>{input.width, input.height}),
                  label_size(std::string(k.name_after) + "_"));
        EXPECT_FALSE(done);
        EXPECT_TRUE(writing);
    }
    for (int i = 0; i < 300; i++)
        send(highscores_event, key_event(SDLK_x, 'x'));
    // The three bytes already there plus 61 make 64; the other 239 key presses are ignored.
    EXPECT_EQ(input_buf, "Jq " + std::string(61, 'x')) << "the longest name the service keeps";
    send(highscores_event, key_event(SDLK_BACKSPACE, 8));
    // 0xA0 is the first code after the second control block and must be taken. The backspace made
    // room for it: 3 + 60 + 1 is 64 again.
    send(highscores_event, key_event(SDLK_y, 0xA0));
    EXPECT_EQ(input_buf, "Jq " + std::string(60, 'x') + "\xa0");

    // Escape ends the entry without sending; a second one leaves
    send(highscores_event, key_event(SDLK_ESCAPE, 27));
    EXPECT_FALSE(writing);
    EXPECT_FALSE(done);
    EXPECT_EQ(SDL_EnableUNICODE(-1), 0);
    // The score survives an abandoned entry, as nothing was sent.
    EXPECT_EQ(score, 500);
    send(highscores_event, key_event(SDLK_z, 'z'));
    EXPECT_EQ(input_buf.size(), 64u);
    send(highscores_event, key_event(SDLK_ESCAPE, 27));
    EXPECT_TRUE(done);
}

TEST_F(MenuScreens, ReturnWithAnEmptyNameKeepsTheEntryOpen)
{
    score = 800;
    start_name_entry();
    send(highscores_event, key_event(SDLK_RETURN, 13));
    EXPECT_TRUE(writing) << "nothing was sent";
    EXPECT_EQ(SDL_EnableUNICODE(-1), 1);
    EXPECT_EQ(score, 800);
    // A name typed and then deleted again must be treated like one never begun.
    send(highscores_event, key_event(SDLK_a, 'a'));
    send(highscores_event, key_event(SDLK_BACKSPACE, 8));
    send(highscores_event, key_event(SDLK_RETURN, 13));
    EXPECT_TRUE(writing);
    EXPECT_FALSE(done);
}

// ---- labels ----

TEST_F(MenuScreens, LabelsCutWhatTheyCannotShow)
{
    const std::string line(MAX_LABEL_LINE, '\xe4');
    std::string lines;
    // A trailing break adds no line, so this text has exactly MAX_LABEL_LINES lines.
    for (int i = 0; i < MAX_LABEL_LINES; i++)
        lines += "W\n";
    // text is over a limit and same_as is the same text already cut to it; both must give a label
    // of the same size.
    struct Case {
        const char* what;
        std::string text, same_as;
    } cases[] = {
        {"a line of 4 MB", std::string(4500000, '\xe4'), line},
        {"a long line among short ones", "ab\n" + line + std::string(100000, 'x') + "\ncd", "ab\n" + line + "\ncd"},
        {"a million lines", std::string(1000000, '\n'), std::string(MAX_LABEL_LINES, '\n')},
        {"more lines than shown", lines + "W\nW\n", lines},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label_size(c.text), label_size(c.same_as)) << c.what;
}

TEST_F(MenuScreens, TheBackButtonAbandonsNameEntry)
{
    score = 700;
    start_name_entry();
    send(highscores_event, key_event(SDLK_a, 'a'));
    send(highscores_event, press_event(20, scr_height - 20));
    // One press both ends the entry and leaves the screen, where Escape needs two.
    EXPECT_TRUE(done);
    EXPECT_FALSE(writing);
    EXPECT_EQ(score, 700);
    EXPECT_EQ(SDL_EnableUNICODE(-1), 0);
}

TEST_F(MenuScreens, TheScoreAndThePromptShowOnlyWhenTheyApply)
{
    int w = scr_width, h = scr_height;
    // Drawing a label that was never made breaks an assertion, so the labels get placeholder texts
    // here instead of a list from the service.
    largetext.init(font, "");
    for (Text& name : highscore_names)
        name.init(font, "?");
    for (int& s : scores)
        s = 0;
    score = 0;
    draw_highscores();
    // Remembers the empty background at the read-out's place. The second draw is compared with it,
    // so the test needn't know the tint of the digits.
    std::array<int, 3> without = pixel_at(w - 125, 20);
    EXPECT_FALSE(shows("entername.png", 15, h / 2 + 5));
    EXPECT_TRUE(shows("back_button.png", 15, h - 70));

    score = 1500;
    start_name_entry();
    draw_highscores();
    EXPECT_FALSE(near_color(pixel_at(w - 125, 20), without, 8)) << "no score read-out at the top right";
    EXPECT_TRUE(shows("entername.png", 15, h / 2 + 5));
}

namespace {

// The high-score service of server/ on a free loopback port with a database
// of its own, for as long as the object lives.
class ScoreService {
public:
    // Handed to the service through its environment and to post_highscore() by the test; the two
    // must agree.
    const char* const KEY = "Ent-ry9!";

    // Forks a child that becomes the service's start script, then polls the port until something
    // accepts a connection.
    ScoreService()
    {
        const char* source = getenv("ZINDREL_SOURCE");
        if (!source)
            throw std::runtime_error("ZINDREL_SOURCE must name the source directory");
        int port = free_port();
        m_host = "127.0.0.1:" + std::to_string(port);
        std::string script = std::string(source) + "/server/run.sh";
        std::string log = m_var.file("service.log");
        // run as root, the service's workers run as nobody, who must get through to its state
        std::filesystem::permissions(m_var.path(), std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        m_pid = fork();
        if (m_pid == 0) {
            // Set in the child, so the test process keeps its own environment.
            setenv("ZINDREL_VAR", m_var.path().c_str(), 1);
            setenv("ZINDREL_SECRET", KEY, 1);
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execl("/bin/bash", "bash", script.c_str(), std::to_string(port).c_str(), (char*)nullptr);
            // Reached only if execl() fails. _exit() skips the static destructors and exit
            // handlers, which belong to the parent and must not run in this copy of it.
            _exit(127);
        }
        // bounded: 30 s for php-fpm and nginx to set up and listen
        for (int i = 0; i < 300 && !answers(port); i++)
            usleep(100000);
    }
    ~ScoreService()
    {
        // run.sh ends nginx and php-fpm with their workers on TERM
        kill(m_pid, SIGTERM);
        // Waits for the script to end before m_var is destroyed, which happens after this body, so
        // the service isn't still using its directory then.
        waitpid(m_pid, nullptr, 0);
    }
    const std::string& host() const { return m_host; }
    std::string log() const { return m_var.read("service.log"); }

private:
    TempDir m_var;
    std::string m_host;
    pid_t m_pid = -1;

    static int free_port()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // sin_port is still 0 here, which asks the kernel to pick an unused port; getsockname()
        // then reads back which one it chose.
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        return ntohs(addr.sin_port);
    }
    static bool answers(int port)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }
};

}  // namespace

TEST_F(MenuScreens, TheServiceKeepsEveryNameTheEntryCanType)
{
    ScoreService service;
    // every key the entry can be given, typed until a name is full; then the longest name
    std::vector<std::string> names;
    std::vector<Uint16> keys;
    // Runs past Latin-1 to 0x1FF, so codes whose low byte alone would look acceptable are tried as
    // well.
    for (int u = 0; u < 0x200; u++)
        keys.push_back(Uint16(u));
    keys.insert(keys.end(), {0x263A, 0xFEFF, 0xFFFF});
    score = 1;
    start_name_entry();
    for (Uint16 u : keys) {
        send(highscores_event, key_event(SDLK_a, u));
        // A full name is stored and a new entry begun. With 0x20 to 0x7E and 0xA0 to 0xFF
        // accepted, 95 + 96 = 191 bytes, that makes two names of 64 and leaves 63 for the push
        // after the loop.
        if (input_buf.size() == 64) {
            names.push_back(input_buf);
            start_name_entry();
        }
    }
    names.push_back(input_buf);
    start_name_entry();
    for (int i = 0; i < 100; i++)
        send(highscores_event, key_event(SDLK_z, 'z'));
    names.push_back(input_buf);
    ASSERT_EQ(names.back(), std::string(64, 'z'));

    std::string list;
    for (size_t i = 0; i < names.size(); i++) {
        try {
            // Each name gets a score of its own, from 100 up, which ties a line of the list to its
            // name.
            post_highscore(service.host(), service.KEY, names[i], 100 + int(i));
            list = fetch_highscores(service.host());
        } catch (const std::exception& e) {
            // Recorded without stopping, so one refused name doesn't hide how the others fare.
            ADD_FAILURE() << "name " << i << ": " << e.what() << "\n" << service.log();
        }
    }
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_NE(list.find(strf("%d ", 100 + int(i)) + names[i] + "\n"), std::string::npos)
            << "name " << i << " is in the list whole";
}
