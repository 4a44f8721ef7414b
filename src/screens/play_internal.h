// play_internal.h: the play screen's private state and steps, kept out of
// play.h so that the game reaches the play screen through playgame() alone;
// only the play module, its tests and its benchmark include this header.
#pragma once

#include <SDL/SDL.h>

#include "core/utils.h"
#include "render/gl.h"

namespace play_state {

// input: the walking keys held ([0] "w" forward, [1] "s" back, [2] "a" left,
// [3] "d" right) and the last pointer position in window pixels, y down
extern bool keys[4];
extern vec2 mouse_pos;

// camera: orbit angles (radians) and distance around the look-at point
// (scroll, 0, 0); kept for the whole run
extern float camera_x;
extern float camera_y;
extern float camera_dist;
extern float scroll;
extern Spring<float> scroll_vel;   // edge-scroll speed, world units per second
extern Spring<vec3> camera_anim;   // the eye at the lathe
extern Spring<float> camera_force; // the stiffness camera_anim follows with
extern bool walking;               // stepped back from the lathe, walking about
extern vec3 walk_pos;              // the walker's eye; z stays 0
extern Spring<vec3> walking_vel;
// the camera matrices of the last drawn frame, column-major
extern float projMatrix[16];
extern float modelMatrix[16];

// play state
extern Spring<float> ui_anim;  // slide offset of the controls in pixels, 74 hidden
extern float chisel_fly;       // seconds since the chisel overheated
extern bool overheated;
extern bool done;              // the level ends after this frame
extern bool endgame;           // the end-game question is on screen
extern bool game_abandoned;    // Y answered it: the game ends with this level, unscored
extern float time_left;        // seconds of the level left
extern int cheat_pos;          // keys of the cheat sequence matched, 0 to 5

}  // namespace play_state

// the start of a game: the basic chisel alone, level 0, no points
void start_game();
// Every reset of a level in its order, for level (set by the caller): clock,
// stress, flags, keys, the pointer where the last screen left it, shape,
// camera, chisel flight, scores, then the first blank, the current chisel and
// the sliding controls.
void start_level();
// Frames of the play screen until done: events, update, scene, controls,
// buffer swap; then every sound and particle is stopped.
void run_play_screen();
// one event of the play screen (keys, pointer, buttons)
void play_event(const SDL_Event& event);
// one frame of the play screen with the frame timer's dt
void update_game();
// one frame of the play screen lasting dt seconds (0 to 0.2)
void update_game_dt(float dt);
// bank the current shape's score, with a coin per started 200 points
void shape_complete();
// from the play screen into the shop and back to the lathe as it was
void visit_shop();
// the 3-D workshop; records the camera matrices for the next update
void draw_scene(bool specular_only);
// the controls and read-outs; needs hud_matrix
void draw_ui();

// the orbiting eye's goal for the look-at point (look_x, 0, 0), the orbit's
// angles (radians) and distance, kept inside the room
vec3 orbit_eye(float look_x, float azimuth, float elevation, float dist);

// the points of one silhouette line of the profile graph: PROFILE_LENGTH
// vertices at (i * 0.1, 0, 8 + 6 * profile[i])
void build_profile_graph(const float* profile, vec3* out);
// The heat bar of a chisel with heat s and limit m, 30 pixels per unit: six
// coloured vertices of the bar and five of its frame.
void build_heat_bar(float s, float m, VertexColor* bar, Vertex* frame);
