// hud.h: the pixel projection of the controls and the digit read-out
#pragma once

// both matrices to pixel coordinates: origin top-left, y down; modelview left selected
void hud_matrix();

// draw v >= 0 as exactly count digits (leading zeros) in 20 x 32 cells from "digits.png",
// one draw; each cell carries its own outline
void draw_number(int v, int count);
