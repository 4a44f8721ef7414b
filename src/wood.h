// wood.h: the wood on the lathe as a radius profile, the target shapes and
// levels, cutting with motor, stress and breaking, and the turned-wood mesh
#pragma once

#include "chisel.h"
#include "gl.h"
#include "utils.h"

// ---- profiles, shapes and levels ----

// samples of a wood profile; sample i is the slice at x = i * 0.1 - 25.6
const int PROFILE_LENGTH = 512;
// shapes a level may hold: the size of shape_score
const int MAX_SHAPES = 20;

const int HOLE_CURVE = 1;  // half a sine period: y1 at both ends, y2 in the middle
const int HOLE_LINE = 2;   // straight from y1 at x1 towards y2 at x2

// One groove cut into a profile. Lists of holes end with type -1.
struct Hole {
    int type;
    int x1;  // first sample covered
    int x2;  // end sample, exclusive; greater than x1
    float y1;
    float y2;
};

// One target of a level. Lists of shapes end with null holes.
struct Shape {
    const Hole* holes;
    int max_score;      // score of a perfect cut
    float radius;       // radius of the blank and base of the target
    float stress_rate;  // chisel stress per unit of lathe speed per second of cutting
};

// Levels end with a null description.
struct Level {
    const Shape* shapes;
    const char* description;  // mission text, Latin-1, lines separated by "\n"
    const char* music_file;
    int time_limit;  // seconds for the whole level
    int min_score;   // level score needed to pass
};

extern const Level levels[];

extern const Level* level;  // the level being played, an entry of levels
extern int level_num;       // its index
extern int shape_num;       // the shape of level being turned
// what each shape of the level is worth as cut so far
extern int shape_score[MAX_SHAPES];
// the wood as turned so far, and the target it should become
extern float cut_profile[PROFILE_LENGTH];
extern float current_shape[PROFILE_LENGTH];

// per piece, reset by new_shape and animated by the game update
extern float rotation;            // degrees the wood has turned
extern float wood_fly;            // seconds since the wood broke
extern Spring<float> wood_raise;  // world units above the lathe; a new blank drops from 20

// Lower samples 0 to length - 1 of profile by one hole; a profile only ever
// loses material. Samples outside the profile are skipped.
void create_hole(float* profile, int length, const Hole* hole);
// fill all PROFILE_LENGTH samples of profile with the target of shape
void create_wood_profile(const Shape* shape, float* profile);
// Put a fresh blank and shape shape_num of level on the lathe, with the motor
// off and the piece intact. shape_num must index a real shape.
void new_shape();

// Slope of profile at sample x, 0 <= x < length: a central difference,
// one-sided at the ends, negative where the radius grows along the axis.
float wood_derivate(const float* profile, int length, int x);
// slope changes of the current target allowed before the roughness penalty
extern int shape_corners;

// ---- cutting, motor and stress ----

// The lathe's speed in degrees per second; the target is 1000 while the
// motor runs, 0 otherwise.
extern Spring<float> speed;
extern bool motor_on;
// the motor has been switched off since the piece was put on the lathe
extern bool motor_been_on;
// the current piece has been cut through
extern bool explosion;
// the heat of the chisel in each blade slot, in units of its max_stress
extern float stress[NUM_BLADES];
// the chisel's centre along the lathe axis in world units, within +-25.6
extern float blade_x;

// first sample under the current blade at blade_x (may lie off the wood)
int blade_start();
// Height of the current blade's reference line at which it just touches
// profile with its first cell over sample index; -100 when it is off the wood.
float get_depth(const float* profile, int index);
// One frame of the current chisel pressed against the wood: removes wood,
// heats the chisel, throws chips and smoke, breaks the wood when it is cut
// through below 0.05 (then returns at once), else rescores the shape.
void cut(float dt);
// Rescore shape_score[shape_num] from cut_profile against current_shape; the
// last step of every cut that leaves the wood whole.
void score_shape();
// toggle the motor and its sound; switching off sets motor_been_on
void switch_motor();

// ---- turned-wood mesh ----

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
// The mesh of one profile kept up to date as it is cut, for GL buffers that
// are rewritten only where it changed: the ring of sample x always at vertex
// x * WOOD_RING_VERTICES (only the rings the caps and bands use are filled
// in), the two cap centres after the last ring, and the triangles of
// build_wood_mesh in the same order.
struct WoodMirror {
    WoodMesh mesh;
    int length = 0;                  // samples of profile; 0 before the first update
    float profile[PROFILE_LENGTH];   // the profile the mesh shows
    std::vector<GLushort> joints;    // the samples where the bands meet, both ends included
    bool ring_built[PROFILE_LENGTH];  // ring x holds the vertices of profile
    // what the last update rewrote: these rings, in ascending order, the cap
    // centres, and the indices from first_index to end_index
    std::vector<GLushort> rewritten_rings;
    bool rewrote_centres = false;
    size_t first_index = 0, end_index = 0;
};

// Bring mirror to the mesh of profile (1 to PROFILE_LENGTH samples). For a
// profile of the same length only the rings and bands that its changed
// samples reach are rebuilt.
void update_wood_mirror(const float* profile, int length, WoodMirror* mirror);
// Draw length samples of profile as the textured, lit turned piece centred on
// x = 0 under the current model-view matrix. 0 samples draw nothing. The mesh
// stays in GL buffers and is rebuilt only when the profile has changed.
void draw_wood(const float* profile, int length);
