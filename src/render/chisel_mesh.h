// chisel_mesh.h: the blade mesh and the drawing of a chisel
#pragma once

#include "render/gl.h"
#include "sim/chisel.h"

// vertices of the two end faces of a blade
const int BLADE_END_VERTICES = 6;
// vertices of the faces of a blade of MAX_BLADE_WIDTH cells
const int MAX_BLADE_VERTICES = 12 * (MAX_BLADE_WIDTH - 1);

// Build the two end faces of blade with edge into out (BLADE_END_VERTICES).
void build_blade_ends(const Blade* blade, const float* edge, Vertex* out);
// Build the front and back faces of blade with edge into out (at least
// MAX_BLADE_VERTICES); returns the vertex count, 12 per cell after the first.
int build_blade_faces(const Blade* blade, const float* edge, Vertex* out);
// Draw chisel with the edge profile edge (width cells of its blade) in its own
// frame: x along the edge, centred; y from the back (0) to the edge (10).
void draw_chisel(const Chisel* chisel, const float* edge);
