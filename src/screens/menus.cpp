// menus.cpp: the menu screens (main menu, settings, mission briefing, level
// result, high scores) and the client side of the high-score service protocol
//
// [SECTION] module state and shared widgets
// [SECTION] screen loop and the turning lathe
// [SECTION] main menu
// [SECTION] settings screen
// [SECTION] mission briefing and level result
// [SECTION] high-score screen and name entry
#include "screens/menus.h"

#include <GLES/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/utils.h"
#include "core/utils.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/glu.h"
#include "render/hud.h"
#include "render/wood_mesh.h"
#include "render/workshop.h"
#include "screens/menus_internal.h"
#include "screens/play.h"
#include "sim/wood.h"

// ---------------------------------------------------------------------------
// [SECTION] module state and shared widgets
// ---------------------------------------------------------------------------

const char* const HELP_TEXT =
    "Your job is to carve a given shape out of wood with a\n"
    "chisel. The better you match the shape and more fine job\n"
    "you do, the better score you will get.\n"
    "\n"
    "With score you can buy new and better chisels. Watch out\n"
    "for going too fast, as you might overheat your chisel!\n"
    "\n"
    "You can try to beat the high scores of other users\n"
    "on Internet by playing throught all the levels!\n"
    "\n"
    "Change chisel with number keys.";

namespace menu_state {

bool done = false;
int selected = -1;
bool help = false;
bool credits = false;
Text largetext;
Text input;
std::string input_buf;
bool writing = false;
int scores[NUM_HIGHSCORES];
Text highscore_names[NUM_HIGHSCORES];
Text shape_text[MAX_SHAPES];
Text settings_texts[MAX_SETTINGS];
Spring<float> scroll;
Spring<float> ui_anim;
int level_score = 0;

}  // namespace menu_state

using namespace menu_state;

namespace {

// layout, pixels
const int MARGIN = 10;        // titles at (10, 10), the back button 10 from the left
const int BUTTON_STRIP = 74;  // the back and continue buttons sit this far above the bottom
const int BACK_HIT_WIDTH = 138;
const int CONTINUE_LEFT = 170;  // from the right edge
const int SCORE_LEFT = 130;     // the score read-out, from the right edge
const int SCORE_DIGITS = 6;
const float TITLE_SCALE = 0.5f;

const char* const BACK_PICTURE = "back_button.png";
const char* const CONTINUE_PICTURE = "continue_button.png";
const char* const MENU_MUSIC = "lobby.mp3";

// a box given as x in (left, right), y in (top, bottom)
struct Box {
    float left, right, top, bottom;
};

// strict on every side: a pointer on an edge is outside
bool inside(const Box& box, float x, float y)
{
    return box.left < x && x < box.right && box.top < y && y < box.bottom;
}

// an Image or Text with its top-left corner at (x, y)
template <class Widget>
void draw_at(const Widget& widget, float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    widget.draw();
    glPopMatrix();
}

void number_at(int v, float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    draw_number(v, SCORE_DIGITS);
    glPopMatrix();
}

// every screen's title picture is drawn at half its size
void load_title(Image& title, const char* path)
{
    title.load(path);
    title.scale(TITLE_SCALE);
}

bool is_leave_key(SDLKey key)
{
    return key == SDLK_ESCAPE || key == SDLK_q;
}

bool is_left_press(const SDL_Event* event)
{
    return event->type == SDL_MOUSEBUTTONDOWN && event->button.button == SDL_BUTTON_LEFT;
}

}  // namespace

bool on_back_button(float x, float y)
{
    int h = scr_height;
    return inside({0, float(BACK_HIT_WIDTH), float(h - BUTTON_STRIP), float(h)}, x, y);
}

bool on_continue_button(float x, float y)
{
    int w = scr_width, h = scr_height;
    return inside({float(w - CONTINUE_LEFT), float(w), float(h - BUTTON_STRIP), float(h)}, x, y);
}

// ---------------------------------------------------------------------------
// [SECTION] screen loop and the turning lathe
// ---------------------------------------------------------------------------

namespace {

// the menus' camera
const float FIELD_OF_VIEW = 45;  // degrees, vertical
const float NEAR_PLANE = 0.01f, FAR_PLANE = 500;
const double LATHE_TURN_RATE = 0.03;  // degrees per millisecond: 30 per second

const vec3 LATHE_EYE(-50, -200, -90);
const vec3 LATHE_CENTER(-50, 0, -50);
const vec3 LATHE_LIGHT_1(-50, -100, 40);
const vec3 LATHE_LIGHT_2(50, -100, -80);
const color LATHE_LIGHT_2_COLOR(0.2f, 0.4f, 0.8f, 1.0f);
const vec3 LATHE_LIGHT_3(80, -100, -80);

// Every screen of the module: drain the events, then one frame (its motion
// and drawing) and the buffer swap, until done. The frame after the event
// that set done is still drawn.
template <class OnEvent, class Frame>
void run_screen(OnEvent on_event, Frame frame)
{
    for (;;) {
        SDL_Event event;
        while (get_event(&event))
            on_event(&event);
        frame();
        flush_gl();
        if (done)
            return;
    }
}

void perspective_camera(const vec3& eye, const vec3& center)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, float(scr_width) / float(scr_height), NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, 0, 0, 1);
}

}  // namespace

float lathe_angle(Uint32 ms)
{
    // in double: a float would lose the fraction of a degree after a few hours
    return float(ms * LATHE_TURN_RATE);
}

void menu_background()
{
    perspective_camera(LATHE_EYE, LATHE_CENTER);
    // placed before the rotation, so the lights stay put while the lathe turns
    set_light(LATHE_LIGHT_1, white_color, false);
    set_light(LATHE_LIGHT_2, LATHE_LIGHT_2_COLOR, false);
    set_light(LATHE_LIGHT_3, white_color, false);
    glRotatef(lathe_angle(SDL_GetTicks()), 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        vrondel.draw();
        akseli.draw();
        support.draw();
    }
    kill_lights();
    hud_matrix();
}

// ---------------------------------------------------------------------------
// [SECTION] main menu
// ---------------------------------------------------------------------------

namespace {

// the item list, pixels
const int ITEMS_LEFT = 286;  // from the right edge
const int ITEMS_RIGHT = 30;  // from the right edge
const int ITEMS_TOP = 240;   // from the bottom edge
const int ITEM_PITCH = 40;

// The credits: the team, the occasion and the two groups of makers. The
// addresses are in the reserved .invalid domain: no one's mailbox.
const char* const CREDITS_TEMPLATE =
    "Zindrel (version %s)\n"
    "by the Zindrel developers\n"
    "\n"
    "Made for the first release of Zindrel\n"
    "\n"
    "The Zindrel code team <code@zindrel.invalid>\n"
    "Code, graphics, models\n"
    "\n"
    "The Zindrel data team <data@zindrel.invalid>\n"
    "Models, graphics, sounds";

void start_chosen()
{
    done = true;
}

void open_help()
{
    help = true;
    largetext.init(font, HELP_TEXT);
}

// a sub-screen leaves by setting done, which must not end the main menu too
void run_highscores()
{
    highscores();
    done = false;
}

void run_settings()
{
    settings();
    done = false;
}

void open_credits()
{
    credits = true;
    largetext.init(font, credits_text());
}

void quit_chosen()
{
    exit();
}

struct MenuItem {
    const char* picture;  // null in the end record
    void (*action)();
};

const MenuItem MENU_ITEMS[] = {
    {"menu_start.png", start_chosen},
    {"menu_help.png", open_help},
    {"menu_high.png", run_highscores},
    {"menu_settings.png", run_settings},
    {"menu_credits.png", open_credits},
    {"menu_quit.png", quit_chosen},
    {nullptr, nullptr},
};
static_assert(sizeof MENU_ITEMS / sizeof MENU_ITEMS[0] == NUM_MENU_ITEMS + 1, "one record per item");

void menu_click(float x, float y)
{
    // an open panel hides the items: only its back button reacts
    if (help || credits) {
        if (on_back_button(x, y))
            help = credits = false;
        return;
    }
    if (selected == -1)
        return;
    assert(selected >= 0 && selected < NUM_MENU_ITEMS);
    MENU_ITEMS[selected].action();
}

}  // namespace

int menu_item_at(float x, float y)
{
    int w = scr_width, h = scr_height;
    for (int i = 0; i < NUM_MENU_ITEMS; i++) {
        int top = h - ITEMS_TOP + ITEM_PITCH * i;
        if (inside({float(w - ITEMS_LEFT), float(w - ITEMS_RIGHT), float(top), float(top + ITEM_PITCH)}, x,
                   y))
            return i;
    }
    return -1;
}

std::string credits_text()
{
    return strf(CREDITS_TEMPLATE, version);
}

void menu_event(const SDL_Event* event)
{
    switch (event->type) {
        case SDL_MOUSEMOTION:
            // followed with a panel open too, so that the item is current when it closes
            selected = menu_item_at(event->motion.x, event->motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (is_left_press(event))
                menu_click(event->button.x, event->button.y);
            break;
        case SDL_KEYDOWN:
            if (is_leave_key(event->key.keysym.sym))
                exit();
            break;
    }
}

void draw_menu()
{
    static Image logo, items[NUM_MENU_ITEMS], back, magix, help_picture;
    if (logo.m_texture == INVALID_TEXTURE) {
        load_title(logo, "logo.png");
        for (int i = 0; MENU_ITEMS[i].picture; i++)
            load_title(items[i], MENU_ITEMS[i].picture);
        back.load(BACK_PICTURE);
        magix.load("magix.png");
        help_picture.load("help.png");
    }
    menu_background();
    int w = scr_width, h = scr_height;
    if (credits)
        draw_at(magix, w / 2 - 72, h - 100);
    if (help)
        draw_at(help_picture, w / 2 - 225, h / 2 + 120);
    if (credits || help) {
        draw_at(largetext, w / 2 - 200, h / 2 - 100);
        draw_at(back, MARGIN, h - BUTTON_STRIP);
    }
    draw_at(logo, MARGIN, MARGIN);
    if (!credits && !help)
        for (int i = 0; i < NUM_MENU_ITEMS; i++)
            draw_at(items[i], w - ITEMS_LEFT, h - ITEMS_TOP + ITEM_PITCH * i);
}

void menu()
{
    play_music(MENU_MUSIC);
    credits = false;
    done = false;
    help = false;
    selected = -1;
    run_screen(menu_event, draw_menu);
}

// ---------------------------------------------------------------------------
// [SECTION] settings screen
// ---------------------------------------------------------------------------

namespace {

// a row, pixels from the screen centre and from the row's corner
const int ROW_LEFT = 150;  // left of the centre; the row's hit box ends as far right
const int ROW_PITCH = 50;
const int ROW_HEIGHT = 32;
const int LABEL_RIGHT = 40;
const int LABEL_DOWN = 10;

float row_top(int i)
{
    return float(scr_height / 2 + ROW_PITCH * i);
}

}  // namespace

int settings_row_at(float x, float y)
{
    int w = scr_width;
    for (int i = 0; setting_list[i].flag; i++)
        if (inside({float(w / 2 - ROW_LEFT), float(w / 2 + ROW_LEFT), row_top(i), row_top(i) + ROW_HEIGHT}, x,
                   y))
            return i;
    return -1;
}

void settings_event(const SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN && is_leave_key(event->key.keysym.sym)) {
        done = true;
    } else if (is_left_press(event)) {
        float x = event->button.x, y = event->button.y;
        if (on_back_button(x, y))
            done = true;
        int row = settings_row_at(x, y);
        if (row >= 0)
            set_setting(&setting_list[row], !*setting_list[row].flag);
    }
}

void draw_settings()
{
    static Image logo, back, checked, refused;
    if (logo.m_texture == INVALID_TEXTURE) {
        load_title(logo, "logo.png");
        back.load(BACK_PICTURE);
        checked.load("checked.png");
        refused.load("refused.png");
    }
    menu_background();
    draw_at(back, MARGIN, scr_height - BUTTON_STRIP);
    draw_at(logo, MARGIN, MARGIN);
    float left = float(scr_width / 2 - ROW_LEFT);
    for (int i = 0; setting_list[i].flag; i++) {
        draw_at(*setting_list[i].flag ? checked : refused, left, row_top(i));
        draw_at(settings_texts[i], left + LABEL_RIGHT, row_top(i) + LABEL_DOWN);
    }
}

void settings()
{
    done = false;
    for (int i = 0; setting_list[i].flag; i++) {
        assert(i < MAX_SETTINGS);
        settings_texts[i].init(font, setting_list[i].label);
    }
    run_screen(settings_event, draw_settings);
}

// ---------------------------------------------------------------------------
// [SECTION] mission briefing and level result
// ---------------------------------------------------------------------------

namespace {

const float SCROLL_STIFFNESS = 300;
const float UI_STIFFNESS = 100;
const float UI_HIDDEN = 74;  // pixels the result widgets slide; the stamp starts 75 times its size

const vec3 ROW_EYE(80, 0, 50);
const vec3 ROW_CENTER(-20, 0, 10);
const vec3 ROW_LIGHT_1(60, 40, 60);
const vec3 ROW_LIGHT_2(100, -40, -60);
const color ROW_LIGHT_2_COLOR(0.2f, 0.4f, 0.6f, 1.0f);
const float SHAPE_SPACING = 20;  // world units between the shapes of the row

// the stamp's point that stays put while it zooms, in its own pixels
const float STAMP_PIVOT_X = 150, STAMP_PIVOT_Y = 64;

// the row of target shapes as turned wood, and their labels under it
void draw_shape_row()
{
    static float profile[PROFILE_LENGTH];
    int n = count_shapes(level);
    perspective_camera(ROW_EYE, ROW_CENTER);
    set_light(ROW_LIGHT_1, white_color, false);
    set_light(ROW_LIGHT_2, ROW_LIGHT_2_COLOR, false);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        for (int j = 0; j < n; j++) {
            glPushMatrix();
            glTranslatef(0, shape_row_y(j, n), 0);
            create_wood_profile(&level->shapes[j], profile);
            draw_wood(profile, PROFILE_LENGTH);
            glPopMatrix();
        }
    }
    kill_lights();
    hud_matrix();
    for (int j = 0; j < n; j++)
        draw_at(shape_text[j], shape_label_x(j, n), float(3 * scr_height / 4));
}

}  // namespace

int count_shapes(const Level* level)
{
    int n = 0;
    while (level->shapes[n].holes)
        n++;
    return n;
}

int level_max_score(const Level* level)
{
    int sum = 0;
    for (int j = 0; level->shapes[j].holes; j++)
        sum += level->shapes[j].max_score;
    return sum;
}

bool cheer_due(int level_score, int max_sum)
{
    return level_score >= (3 * max_sum) / 4;
}

bool level_passed()
{
    return level_score >= level->min_score;
}

float shape_row_y(int j, int n)
{
    return float(10 - 10 * n) - SHAPE_SPACING * float(n - 1) * scroll.value + SHAPE_SPACING * float(j);
}

float shape_label_x(int j, int n)
{
    int w = scr_width;
    // the integer part puts the centres of 128-pixel labels w / 6 apart around the middle
    int row_left = w / 2 - w / 12 + (w * (1 - n)) / 12;
    return float(w / 12 - 64 + row_left + j * (w / 6)) - scroll.value * float(w) * float(n - 1) / 6;
}

void open_mission()
{
    largetext.init(font, strf("%s\n\nTime limit: %d seconds\nMinimum required score: %d", level->description,
                              level->time_limit, level->min_score));
    done = false;
    int n = count_shapes(level);
    assert(n <= MAX_SHAPES);
    for (int j = 0; j < n; j++)
        shape_text[j].init(font, strf("Max score: %d", level->shapes[j].max_score));
}

bool open_finish()
{
    play_music(MENU_MUSIC);
    done = false;
    ui_anim.value = UI_HIDDEN;
    ui_anim.velocity = 0;
    ui_anim.target = 0;
    level_score = 0;
    int n = count_shapes(level);
    assert(n <= MAX_SHAPES);
    for (int j = 0; j < n; j++) {
        level_score += shape_score[j];
        shape_text[j].init(font,
                           strf("Score: %d\nMax score: %d", shape_score[j], level->shapes[j].max_score));
    }
    return cheer_due(level_score, level_max_score(level));
}

void result_event(const SDL_Event* event)
{
    if (event->type == SDL_MOUSEMOTION)
        scroll.target = float(event->motion.x) / float(scr_width) - 0.5f;
    else if (is_left_press(event) && on_continue_button(event->button.x, event->button.y))
        done = true;
    else if (event->type == SDL_KEYDOWN && is_leave_key(event->key.keysym.sym))
        done = true;
}

void advance_mission(float dt)
{
    scroll.update(dt, SCROLL_STIFFNESS);
}

void advance_finish(float dt)
{
    scroll.update(dt, SCROLL_STIFFNESS);
    ui_anim.update(dt, UI_STIFFNESS);
}

void draw_mission()
{
    static Image title, continue_button;
    if (title.m_texture == INVALID_TEXTURE) {
        load_title(title, "mission.png");
        continue_button.load(CONTINUE_PICTURE);
    }
    draw_shape_row();
    int w = scr_width, h = scr_height;
    number_at(score, w - SCORE_LEFT, MARGIN);
    draw_at(largetext, w / 2 - 200, h / 2 - 100);
    draw_at(continue_button, w - CONTINUE_LEFT, h - BUTTON_STRIP);
    draw_at(title, MARGIN, MARGIN);
}

void draw_finish()
{
    static Image title, continue_button, failed;
    if (title.m_texture == INVALID_TEXTURE) {
        load_title(title, "finished.png");
        continue_button.load(CONTINUE_PICTURE);
        failed.load("failed.png");
    }
    draw_shape_row();
    int w = scr_width, h = scr_height;
    // the running total drops in from above, the continue button rises from below
    number_at(score, w - SCORE_LEFT, MARGIN - ui_anim.value);
    number_at(level_score, w / 2 - 120, h / 2 - 64);
    if (!level_passed()) {
        float zoom = 1 + ui_anim.value;
        glPushMatrix();
        glTranslatef(w / 2, h / 2 + 40, 0);
        glScalef(zoom, zoom, 1);
        glTranslatef(-STAMP_PIVOT_X, -STAMP_PIVOT_Y, 0);
        failed.draw();
        glPopMatrix();
    }
    draw_at(continue_button, w - CONTINUE_LEFT, h - BUTTON_STRIP + ui_anim.value);
    draw_at(title, MARGIN, MARGIN);
}

void mission()
{
    static Timer timer;
    open_mission();
    run_screen(result_event, [] {
        advance_mission(timer.get_dt());
        draw_mission();
    });
}

bool finish()
{
    static Timer timer;
    Sound* hayjoo = sound_effect("hayjoo.mp3");
    if (open_finish())
        play_sound(hayjoo, 0);
    run_screen(result_event, [] {
        advance_finish(timer.get_dt());
        draw_finish();
    });
    kill_sounds();
    return level_passed();
}

// ---------------------------------------------------------------------------
// [SECTION] high-score screen and name entry
// ---------------------------------------------------------------------------

namespace {

const int ENTRY_PITCH = 42;  // pixels between the rows of the list
const int NAME_RIGHT = 130;  // the names start right of the six-digit scores
const int NAME_DOWN = 10;

void show_input()
{
    input.init(font, input_buf + "_");
}

void end_name_entry()
{
    writing = false;
    SDL_EnableUNICODE(0);
}

void name_key(const SDL_keysym& key)
{
    switch (key.sym) {
        case SDLK_RETURN:
            // the service keeps no nameless entry: the entry stays open
            if (writing && !input_buf.empty())
                submit_highscore();
            break;
        case SDLK_ESCAPE:
            if (writing)
                end_name_entry();
            else
                done = true;
            break;
        case SDLK_BACKSPACE:
            if (writing && !input_buf.empty()) {
                input_buf.pop_back();
                show_input();
            }
            break;
        default:
            // "q" is a letter here, not a way out
            if (writing && typable(key.unicode) && input_buf.size() < MAX_NAME) {
                input_buf += char(key.unicode);
                show_input();
            }
            break;
    }
}

void show_highscore_names(const std::string names[NUM_HIGHSCORES])
{
    for (int i = 0; i < NUM_HIGHSCORES; i++)
        highscore_names[i].init(font, names[i]);
}

}  // namespace

bool typable(Uint16 unicode)
{
    return (unicode >= 0x20 && unicode <= 0x7E) || (unicode >= 0xA0 && unicode <= 0xFF);
}

std::string message_line(const std::string& text)
{
    const std::string ELLIPSIS = "...";
    size_t end = std::min(text.find_first_of("\r\n"), text.size());
    bool more = text.find_first_not_of("\r\n", end) != std::string::npos;
    if (!more && end <= MAX_MESSAGE)
        return text.substr(0, end);
    return text.substr(0, std::min(end, MAX_MESSAGE - ELLIPSIS.size())) + ELLIPSIS;
}

bool makes_the_list()
{
    return scores[NUM_HIGHSCORES - 1] < score;
}

void start_name_entry()
{
    writing = true;
    input_buf.clear();
    show_input();
    // key events carry the typed character only while this is on
    SDL_EnableUNICODE(1);
}

void refresh_highscores()
{
    std::string names[NUM_HIGHSCORES];
    std::string list;
    try {
        list = fetch_highscores(SERVER);
    } catch (const std::exception& e) {
        // whatever went wrong on the way (a refusal, a reply too large to
        // hold), the screen stays and says so
        largetext.init(font, message_line(e.what()));
    }
    // an empty text gives five zero scores named "?", as after a failed download
    parse_highscores(list, scores, names);
    show_highscore_names(names);
}

void submit_highscore()
{
    end_name_entry();
    try {
        post_highscore(SERVER, SECRET, input_buf, score);
    } catch (const std::exception& e) {
        // the score stays, so the player can try again from the main menu
        largetext.init(font, message_line(e.what()));
        return;
    }
    score = 0;
    refresh_highscores();
}

void open_highscores()
{
    writing = false;
    done = false;
    largetext.init(font, "");
    refresh_highscores();
    if (makes_the_list())
        start_name_entry();
}

void highscores_event(const SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN) {
        name_key(event->key.keysym);
    } else if (is_left_press(event) && on_back_button(event->button.x, event->button.y)) {
        // leaving abandons the name entry: nothing is sent
        end_name_entry();
        done = true;
    }
}

void draw_highscores()
{
    static Image title, entername, back;
    if (title.m_texture == INVALID_TEXTURE) {
        load_title(title, "highscores.png");
        entername.load("entername.png");
        back.load(BACK_PICTURE);
    }
    menu_background();
    int w = scr_width, h = scr_height;
    if (score > 0)
        number_at(score, w - SCORE_LEFT, MARGIN);
    draw_at(back, MARGIN, h - BUTTON_STRIP);
    draw_at(largetext, MARGIN, h / 2 - 50);
    if (writing) {
        draw_at(entername, MARGIN, h / 2);
        draw_at(input, MARGIN, h / 2 + 70);
    }
    draw_at(title, MARGIN, MARGIN);
    for (int i = 0; i < NUM_HIGHSCORES; i++) {
        number_at(scores[i], w / 2, h / 2 + ENTRY_PITCH * i);
        draw_at(highscore_names[i], w / 2 + NAME_RIGHT, h / 2 + ENTRY_PITCH * i + NAME_DOWN);
    }
}

void highscores()
{
    open_highscores();
    run_screen(highscores_event, draw_highscores);
}
