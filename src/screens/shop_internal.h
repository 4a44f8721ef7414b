// shop_internal.h: the shop screen's private state and steps, kept out of
// shop.h so that the game reaches the shop through shop() alone; only the
// shop module and its tests include this header.
#pragma once

#include <SDL/SDL.h>

#include "core/utils.h"

// entries of chisels the shop can show: the size of its per-chisel tables
const int MAX_CHISELS = 20;

namespace shop_state {

extern Spring<vec3> camera;        // the eye
extern Spring<float> ui_anim;      // slide offset of the controls in pixels, 74 hidden
extern float scroll;               // the row's place in columns, 0 centred; kept between visits
extern Spring<float> scroll_vel;   // columns per second, always pulled back to 0
extern Spring<float> sel_raise[MAX_CHISELS];  // lift of each chisel, 1 while hovered
extern int num_chisels;            // chisels on offer when the shop opened
extern bool leaving;
extern bool done;
extern vec2 mouse_pos;             // pixels, y down

}  // namespace shop_state

// The chisels on offer with the live inventory and level_num, as indices into
// chisels in table order; returns their count.
int list_offers(int offers[MAX_CHISELS]);
// left edge in pixels of column k of the row
float column_x(int k);
// the opening of a visit: music, camera, controls, the count of offers, labels
void open_shop();
// one input event of the shop
void shop_event(const SDL_Event* event);
// the motion of one frame of dt seconds: controls, row, camera, smoke, leaving, lifts
void update_shop(float dt);
// the shelf in the room and the controls over it (no buffer swap)
void draw_shop();
