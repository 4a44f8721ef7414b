// chisel.h: blades and chisels, the player's inventory and points, and the
// purchase rule
#pragma once

#include "core/utils.h"

struct Hole;  // wood.h

const int NUM_BLADES = 7;        // blade slots, one chisel each
const int MAX_BLADE_WIDTH = 64;  // cells of a blade edge, one wood sample each
const int MAX_HANDLES = 6;       // handle models
const int SANDING_SLOT = 5;      // the hands: smoothing blade, sanding sound
const int LIGHTSABER_SLOT = 6;   // hums while current, smokes whenever it cuts

// One blade slot: the shape of its edge and how it works the wood.
struct Blade {
    const Hole* holes;  // grooves cut into a straight edge
    int width;          // cells, 1 to MAX_BLADE_WIDTH
    bool smoothing;     // pulls the surface towards its local mean instead of cutting to the edge
};

// One chisel of the catalogue. The catalogue ends with a null description.
struct Chisel {
    int blade;  // blade slot, also its place in the inventory
    const char* name;
    const char* description;  // shop text, lines separated by "\n"
    int handle;               // handle model, 0 to MAX_HANDLES - 1
    float cut_rate;           // depth removed per unit of lathe speed per second
    float max_stress;         // stress above which it overheats
    int price;                // score points
    int min_level;            // first level_num at which the shop offers it
};

extern const Blade blades[NUM_BLADES];
// ordered so that a later chisel of a slot upgrades an earlier one, and by min_level
extern const Chisel chisels[];

// the player's points in the current game
extern int score;
// the chisel held in each blade slot, null when empty
extern const Chisel* inventory[NUM_BLADES];
// the current slot; never empty while play runs
extern int blade_num;
// edge of the current blade: 0 or below, the depth each cell reaches; width cells used
extern float current_blade[MAX_BLADE_WIDTH];
// height of the drawn chisel above the lathe axis in world units
extern Spring<float> blade_raise;
// the chisel is pressed against the wood; cut runs every frame while set
extern bool cutting;

// build the edge of blade into edge (at least MAX_BLADE_WIDTH floats)
void create_blade(const Blade* blade, float* edge);
// Make slot blade_num (set by the caller, holding a chisel) current: clears
// cutting, builds current_blade and drops the chisel in from above
// (switch_blade is this with the chisel's label and the lightsaber's hum).
void select_blade();
// Buy chisel into its slot if score pays for it, replacing the chisel there
// and clearing the slot's stress; does nothing otherwise.
void buy(const Chisel* chisel);
