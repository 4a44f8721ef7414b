// wood_mesh.h: the turned-wood mesh and its drawing
#pragma once

#include "render/gl.h"
#include "sim/wood.h"

// vertices of each sample's ring, segments 0 to 32 around the axis
const int WOOD_RING_VERTICES = 33;
// indices of the end caps of any profile of at least one sample
const int WOOD_CAP_INDICES = 192;
// indices of one band of the side surface
const int WOOD_BAND_INDICES = 192;

// The turned piece as GL draws it: the end caps' triangles first, then the
// side's band by band.
using WoodMesh = IndexedMesh;

// Build the mesh of profile (1 to PROFILE_LENGTH samples) into mesh, reusing its
// storage; samples with the same slope share one band of the side.
void build_wood_mesh(const float* profile, int length, WoodMesh* mesh);
// Draw length samples of profile as the textured, lit turned piece centred on
// x = 0 under the current model-view matrix. 0 samples draw nothing. The mesh
// stays in GL buffers and is rebuilt only when the profile has changed.
void draw_wood(const float* profile, int length);
