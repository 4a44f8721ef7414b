// wood_mesh.h: the turned-wood mesh and its drawing
#pragma once

#include "render/gl.h"
#include "sim/wood.h"

#include <vector>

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
// The vertices of one profile's mesh kept up to date as it is cut, for a GL
// buffer that is rewritten only where it changed: the ring of sample x always
// at vertex x * WOOD_RING_VERTICES (only the rings the caps and bands use are
// filled in), the two cap centres after the last ring. Its triangles are
// those of build_wood_mesh, written by wood_indices.
struct WoodMirror {
    std::vector<Vertex> vertices;
    int length = 0;                  // samples of profile; 0 before the first update
    float profile[PROFILE_LENGTH];   // the profile the mesh shows
    std::vector<GLushort> joints;    // the samples where the bands meet, both ends included
    bool ring_built[PROFILE_LENGTH];  // ring x holds the vertices of profile
    // what the last update rewrote: these rings, in ascending order, and the
    // cap centres (with a new length)
    std::vector<GLushort> rewritten_rings;
    bool rewrote_centres = false;
};

// Bring mirror to the mesh of profile (1 to PROFILE_LENGTH samples). For a
// profile of the same length only the rings that its changed samples reach
// are rebuilt.
void update_wood_mirror(const float* profile, int length, WoodMirror* mirror);
// The indices of the triangles of mirror's mesh, in the order of
// build_wood_mesh: all of them, or, given an eye in the piece's coordinates,
// only those that may face it: a triangle left out is turned away from the
// eye by more than GL's rounding can blur, so that GL would cull it as a
// back face. They go to the front of out, which only ever grows (a list
// made every frame then costs no clearing); returns how many there are.
size_t wood_indices(const WoodMirror& mirror, const vec3* eye, std::vector<GLushort>* out);
// Draw length samples of profile as the textured, lit turned piece centred on
// x = 0 under the current model-view matrix. 0 samples draw nothing. The
// vertices stay in a GL buffer and are rebuilt only where the profile has
// changed. Under a perspective projection with back faces culled, only the
// triangles that may face the eye are handed to GL, in their order.
void draw_wood(const float* profile, int length);
