// menus_internal.h: the menu screens' private state and steps, kept out of
// menus.h so that the game reaches the screens through their entry functions
// alone; only the menu module and its tests include this header.
#pragma once

#include <SDL/SDL.h>

#include <string>

#include "core/utils.h"
#include "platform/score_protocol.h"
#include "render/gl.h"
#include "screens/menus.h"
#include "sim/wood.h"

const int NUM_MENU_ITEMS = 6;  // Start, Help, High scores, Settings, Credits, Quit
const int MAX_SETTINGS = 10;   // rows the settings screen can show

// the help panel's text
extern const char* const HELP_TEXT;

namespace menu_state {

extern bool done;              // leave the current screen; each screen clears it on entry
extern int selected;           // main-menu item under the pointer, -1 for none
extern bool help;              // the help panel is open
extern bool credits;           // the credits panel is open
extern Text largetext;         // help, credits, mission text, high-score messages
extern Text input;             // the name being typed, with a "_" cursor
extern std::string input_buf;  // the name typed so far, Latin-1
extern bool writing;           // name entry is active
extern int scores[NUM_HIGHSCORES];
extern Text highscore_names[NUM_HIGHSCORES];
extern Text shape_text[MAX_SHAPES];
extern Text settings_texts[MAX_SETTINGS];
extern Spring<float> scroll;   // pan of the row of shapes, -0.5 to 0.5
extern Spring<float> ui_anim;  // result screen: slide in pixels and stamp zoom
extern int level_score;        // the current level's shape scores added up

}  // namespace menu_state

// ---- hit boxes (strict: a point on an edge is outside) ----

// the main-menu item at the pointer, or -1
int menu_item_at(float x, float y);
bool on_back_button(float x, float y);
bool on_continue_button(float x, float y);
// the settings row at the pointer, or -1
int settings_row_at(float x, float y);

// ---- main menu ----

// the credits panel's text for this build
std::string credits_text();
// one event of the main menu; a click on High scores or Settings runs that screen
void menu_event(const SDL_Event* event);
void draw_menu();
// Clear the screen and draw the lathe turning under its three fixed lights;
// leaves the HUD projection set.
void menu_background();
// degrees the menu's lathe has turned ms milliseconds after start
float lathe_angle(Uint32 ms);

// ---- settings ----

// run the settings screen until the player leaves it
void settings();
void settings_event(const SDL_Event* event);
void draw_settings();

// ---- mission briefing and level result ----

// shapes of level before its end record
int count_shapes(const Level* level);
// the sum of the max_score of level's shapes
int level_max_score(const Level* level);
// the result screen cheers from three quarters of the level's maximum (rounded down)
bool cheer_due(int level_score, int max_sum);
// level_score reaches the min_score of level
bool level_passed();
// world y of shape j of n in the row, panned by the scroll spring
float shape_row_y(int j, int n);
// pixel x of the label of shape j of n, panned with the row
float shape_label_x(int j, int n);
// the opening of the mission screen of level: its text and the shapes' labels
void open_mission();
// The opening of the result screen of level: music, springs, level_score and
// the labels from shape_score. True when the cheer is due.
bool open_finish();
// the mission and result screens' events: pan, continue button, Escape and "q"
void result_event(const SDL_Event* event);
// the motion of one frame of dt seconds (the timer's, at most 0.2)
void advance_mission(float dt);
void advance_finish(float dt);
void draw_mission();
void draw_finish();

// ---- high scores ----

const size_t MAX_MESSAGE = 200;  // bytes of an error the high-score screen shows

// An error as the high-score screen shows it: the first line of text, at most
// MAX_MESSAGE bytes, ending in "..." when anything was left out.
std::string message_line(const std::string& text);
// name entry takes printable Latin-1 only (0x20 to 0x7E, 0xA0 to 0xFF), as the service does
bool typable(Uint16 unicode);

// The opening of the high-score screen: the list from the service (or its
// error in largetext), then name entry when score beats the fifth entry.
void open_highscores();
// score beats the fifth entry of the list (strictly)
bool makes_the_list();
// empty name, "_" cursor, Unicode translation of key events on
void start_name_entry();
// The list from the service into scores and highscore_names; on failure five
// zero scores named "?" and the error in largetext.
void refresh_highscores();
// Send input_buf with score, signed; on success score is spent (0) and the
// list reloaded, on failure the error goes to largetext and score stays.
void submit_highscore();
void highscores_event(const SDL_Event* event);
void draw_highscores();
