// chisel.cpp: blades and chisels, the inventory and the purchase rule
//
// [SECTION] blades and chisels
// [SECTION] inventory and cutting
#include "sim/chisel.h"

#include <algorithm>

#include "sim/wood.h"

// ---------------------------------------------------------------------------
// [SECTION] blades and chisels
// ---------------------------------------------------------------------------

namespace {

// The edges cut into a straight blade, each hole as type, x1, x2, y1, y2.
// clang-format off
const Hole flat_blade[] = {
    {-1, 0, 0, 0, 0},
};

const Hole curve_blade[] = {
    {1, 0, 15, 0, -0.1f},
    {-1, 0, 0, 0, 0},
};

const Hole sharp_blade[] = {
    {2, 0, 8, 0, -0.1f},
    {2, 8, 15, -0.1f, 0},
    {-1, 0, 0, 0, 0},
};

const Hole lightsaber_blade[] = {
    {1, 0, 30, 0, -0.2f},
    {-1, 0, 0, 0, 0},
};

// clang-format on
}  // namespace

// clang-format off
// holes, width, smoothing
const Blade blades[NUM_BLADES] = {
    {flat_blade, 15, false},
    {flat_blade, 15, false},
    {curve_blade, 15, false},
    {flat_blade, 30, false},
    {sharp_blade, 15, false},
    {flat_blade, 30, true},
    {lightsaber_blade, 30, false},
};

// blade, name, description (split at its line breaks), handle, cut_rate, max_stress, price, min_level
const Chisel chisels[] = {
    {0, "Basic flat", "A basic chisel for amateurs.", 0, 0.0001f, 5, 100, 0},
    {2, "Basic curve", "Curved chisel for rounded shapes.", 0, 0.0001f, 5, 500, 0},
    {3, "Basic wide flat", "A wider version of the flat\n"
                           "chisel.", 0, 0.0001f, 5, 500, 0},
    {0, "Strong flat", "Stronger flat-headed chisel.", 1, 0.0001f, 10, 2000, 0},
    {5, "Sanding hand", "A special hand to smooth out edges.\n"
                        "Perfect for the small final touches.", 5, 0.00003f, 5, 1000, 0},
    {4, "Basic sharp", "Sharp-shaped chisel for\n"
                       "making sharp grooves.", 0, 0.0001f, 5, 1000, 1},
    {1, "Ultimate flat", "The best flat-headed chisel\n"
                         "there is.", 2, 0.0002f, 15, 2000, 2},
    {2, "Ultimate curve", "Improved version of the curved chisel\n"
                          "that can last higher temperatures.", 2, 0.0002f, 15, 2000, 2},
    {3, "Samurai's revenge", "The carving tool of the ancient\n"
                             "chinese. Extremely high quality.", 3, 0.0003f, 15, 3000, 3},
    {5, "Jedi's hand", "The second best friend of a Jedi.\n"
                       "Excellent for smoothing out sharp\n"
                       "edges. Faster and more resistant.", 5, 0.0001f, 10, 3000, 3},
    {6, "Lightsaber", "The best friend of a Jedi!\n"
                      "Suitable for making large holes\n"
                      "fast! May the force be with you.", 4, 0.0005f, 30, 5000, 3},
    {0, nullptr, nullptr, 0, 0, 0, 0, 0},
};
// clang-format on

void create_blade(const Blade* blade, float* edge)
{
    assert(blade->width > 0 && blade->width <= MAX_BLADE_WIDTH);
    std::fill(edge, edge + blade->width, 0.0f);
    for (const Hole* hole = blade->holes; hole->type >= 0; hole++)
        create_hole(edge, blade->width, hole);
}

// ---------------------------------------------------------------------------
// [SECTION] inventory and cutting
// ---------------------------------------------------------------------------

int score = 0;
const Chisel* inventory[NUM_BLADES];
int blade_num = 0;
float current_blade[MAX_BLADE_WIDTH];
Spring<float> blade_raise;
bool cutting = false;

namespace {

const float CHISEL_DROP_HEIGHT = 10;  // world units above the lathe axis

}  // namespace

void select_blade()
{
    assert(blade_num >= 0 && blade_num < NUM_BLADES);
    assert(inventory[blade_num]);
    cutting = false;
    create_blade(&blades[blade_num], current_blade);
    blade_raise.value = CHISEL_DROP_HEIGHT;
    blade_raise.velocity = 0;
    blade_raise.target = CHISEL_DROP_HEIGHT;
}

void buy(const Chisel* chisel)
{
    assert(chisel->blade >= 0 && chisel->blade < NUM_BLADES);
    if (chisel->price > score)
        return;
    score -= chisel->price;
    inventory[chisel->blade] = chisel;
    stress[chisel->blade] = 0;
}
