// test_chisel.cpp: blade edges, the chisel catalogue and buying
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/chisel.h"
#include "sim/wood.h"

namespace {

// An edge built into a buffer with a guard cell on each side.
struct Edge {
    // The tests expect depths of zero or less, so a positive value here can't pass for a cut
    // depth.
    static constexpr float GUARD = 9.0f;
    // Blade cell i lives at cells[i + 1], which leaves one spare cell on each side even at
    // MAX_BLADE_WIDTH.
    float cells[MAX_BLADE_WIDTH + 2];

    explicit Edge(int slot)
    {
        // Every cell starts as a guard, so a narrower blade has one right after its last cell too:
        // at width 15 that is cells[16]. A cell the blade should have filled but didn't also still
        // reads 9.
        for (float& c : cells)
            c = GUARD;
        create_blade(&blades[slot], cells + 1);
    }
    // Takes blade indices, where -1 is the left guard and the blade's width is the right one; i
    // must stay within -1 to MAX_BLADE_WIDTH.
    float operator[](int i) const { return cells[i + 1]; }
};

}  // namespace

TEST(BladeTest, SharpEdgeIsAVWithItsTipAtCellEight)
{
    Edge e(4);
    // The falling side drops 0.1 over 8 cells, 0.0125 each, so cell 4 is at -0.05.
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(e[i], -0.0125f * i, 1e-7) << "cell " << i;
    EXPECT_FLOAT_EQ(e[8], -0.1f);  // the first line never writes its end cell; the second does
    // The rising side climbs in sevenths toward zero at cell 15, one past the end, so the last
    // cell, 14, is still at -0.1 + 0.1 * 6 / 7 = -0.0143.
    for (int i = 9; i < 15; i++)
        EXPECT_NEAR(e[i], -0.1f + 0.1f * (i - 8) / 7, 1e-7) << "cell " << i;
    EXPECT_NEAR(e[9], -0.0857f, 1e-4);
    EXPECT_NEAR(e[14], -0.0143f, 1e-4);
}

TEST(BladeTest, CurvedEdgesAreRoundedDeepestInTheMiddle)
{
    // The expected depths follow half a sine wave across the width: 15 cells make steps of 12
    // degrees, so cell 7 is -0.1 * sin 84 and cell 14 is -0.1 * sin 168.
    Edge curve(2);
    EXPECT_EQ(curve[0], 0.0f);
    EXPECT_NEAR(curve[7], -0.0995f, 1e-4);
    EXPECT_FLOAT_EQ(curve[14], -0.1f * 0.20791169f);
    // Twice the width halves the step to 6 degrees: cell 15 falls exactly on 90, the full depth of
    // 0.2, and cell 29 on 174.
    Edge saber(6);
    EXPECT_EQ(saber[0], 0.0f);
    EXPECT_FLOAT_EQ(saber[15], -0.2f);
    EXPECT_NEAR(saber[29], -0.2f * 0.10452846f, 1e-7);
}

TEST(BladeTest, EveryEdgeFillsExactlyItsWidth)
{
    // Rows are indexed by slot; straight marks the blades whose edge must be zero all along.
    struct Want {
        int width;
        bool smoothing;
        bool straight;
    } want[NUM_BLADES] = {
        {15, false, true},  {15, false, true}, {15, false, false}, {30, false, true},
        {15, false, false}, {30, true, true},  {30, false, false},
    };
    for (int slot = 0; slot < NUM_BLADES; slot++) {
        EXPECT_EQ(blades[slot].width, want[slot].width) << "slot " << slot;
        EXPECT_EQ(blades[slot].smoothing, want[slot].smoothing) << "slot " << slot;
        Edge e(slot);
        EXPECT_EQ(e[-1], Edge::GUARD) << "slot " << slot;
        EXPECT_EQ(e[want[slot].width], Edge::GUARD) << "slot " << slot;
        for (int i = 0; i < want[slot].width; i++) {
            // This also catches a cell left unwritten, since it would still hold the positive
            // guard.
            EXPECT_LE(e[i], 0.0f) << "slot " << slot << " cell " << i;
            if (want[slot].straight) {
                EXPECT_EQ(e[i], 0.0f) << "slot " << slot << " cell " << i;
            }
        }
    }
}

TEST(BladeDeathTest, WidthOutsideOneToSixtyFourStops)
{
    const Hole none[] = {{-1, 0, 0, 0, 0}};
    // One cell larger than the limit, so the buffer has room for the too-wide blade's whole width.
    float edge[MAX_BLADE_WIDTH + 1];
    Blade empty = {none, 0, false};
    Blade wide = {none, MAX_BLADE_WIDTH + 1, false};
    // EXPECT_DEATH matches this text against the dying child's stderr, so rewording the condition
    // in create_blade means changing it here too.
    EXPECT_DEATH(create_blade(&empty, edge), "blade->width > 0 && blade->width <= MAX_BLADE_WIDTH");
    EXPECT_DEATH(create_blade(&wide, edge), "blade->width > 0 && blade->width <= MAX_BLADE_WIDTH");
}

TEST(ChiselTableTest, CatalogueInShopOrder)
{
    struct Want {
        const char* name;
        int blade, handle;
        float cut_rate, max_stress;
        int price, min_level;
        const char* description;
    } want[] = {
        {"Basic flat", 0, 0, 0.0001f, 5, 100, 0, "A basic chisel for amateurs."},
        {"Basic curve", 2, 0, 0.0001f, 5, 500, 0, "Curved chisel for rounded shapes."},
        {"Basic wide flat", 3, 0, 0.0001f, 5, 500, 0, "A wider version of the flat\nchisel."},
        {"Strong flat", 0, 1, 0.0001f, 10, 2000, 0, "Stronger flat-headed chisel."},
        {"Sanding hand", 5, 5, 0.00003f, 5, 1000, 0,
         "A special hand to smooth out edges.\nPerfect for the small final touches."},
        {"Basic sharp", 4, 0, 0.0001f, 5, 1000, 1, "Sharp-shaped chisel for\nmaking sharp grooves."},
        {"Ultimate flat", 1, 2, 0.0002f, 15, 2000, 2, "The best flat-headed chisel\nthere is."},
        {"Ultimate curve", 2, 2, 0.0002f, 15, 2000, 2,
         "Improved version of the curved chisel\nthat can last higher temperatures."},
        {"Samurai's revenge", 3, 3, 0.0003f, 15, 3000, 3,
         "The carving tool of the ancient\nchinese. Extremely high quality."},
        {"Jedi's hand", 5, 5, 0.0001f, 10, 3000, 3,
         "The second best friend of a Jedi.\nExcellent for smoothing out sharp\nedges. Faster and "
         "more resistant."},
        {"Lightsaber", 6, 4, 0.0005f, 30, 5000, 3,
         "The best friend of a Jedi!\nSuitable for making large holes\nfast! May the force be with "
         "you."},
    };
    // A null description ends the catalogue.
    size_t n = 0;
    for (const Chisel* c = chisels; c->description; c++, n++) {
        // Stops the test before want is read past its end when the catalogue has extra entries;
        // the count after the loop catches missing ones.
        ASSERT_LT(n, sizeof want / sizeof want[0]);
        const Want& w = want[n];
        EXPECT_STREQ(c->name, w.name);
        EXPECT_EQ(std::string(c->description), w.description) << w.name;
        EXPECT_EQ(c->blade, w.blade) << w.name;
        EXPECT_EQ(c->handle, w.handle) << w.name;
        EXPECT_EQ(c->cut_rate, w.cut_rate) << w.name;
        EXPECT_EQ(c->max_stress, w.max_stress) << w.name;
        EXPECT_EQ(c->price, w.price) << w.name;
        EXPECT_EQ(c->min_level, w.min_level) << w.name;
        // The first entry has no predecessor for c[-1] to read.
        if (n > 0) {
            EXPECT_GE(c->min_level, c[-1].min_level) << w.name;
        }
    }
    EXPECT_EQ(n, sizeof want / sizeof want[0]);
}

class BuyTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < NUM_BLADES; i++) {
            inventory[i] = nullptr;
            // Nonzero, so that a purchase resetting the stress to 0 can be told from one leaving
            // it alone.
            stress[i] = 3;
        }
        // Slot 0 starts occupied, to show both a replacement and a chisel left untouched by a
        // purchase for another slot.
        inventory[0] = &chisels[0];
    }
    void TearDown() override { score = 0; }
};

TEST_F(BuyTest, ExactlyThePriceBuysAndLeavesNothing)
{
    const Chisel* curve = &chisels[1];
    score = curve->price;
    buy(curve);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(inventory[2], curve);
    EXPECT_EQ(stress[2], 0);
    EXPECT_EQ(inventory[0], &chisels[0]);
    EXPECT_EQ(stress[0], 3);
}

TEST_F(BuyTest, OnePointShortChangesNothing)
{
    const Chisel* curve = &chisels[1];
    score = curve->price - 1;
    buy(curve);
    EXPECT_EQ(score, curve->price - 1);
    EXPECT_EQ(inventory[2], nullptr);
    EXPECT_EQ(stress[2], 3);
}

TEST_F(BuyTest, AnUpgradeReplacesTheChiselInItsSlotAndCoolsIt)
{
    // Shares blade 0 with the chisel SetUp put there and costs 2000, which leaves 500 of the 2500.
    const Chisel* strong = &chisels[3];
    score = 2500;
    buy(strong);
    EXPECT_EQ(score, 500);
    EXPECT_EQ(inventory[0], strong);
    EXPECT_EQ(stress[0], 0);
}

TEST(BuyDeathTest, ABladeOutsideTheSlotsStops)
{
    // A copy, so the shared catalogue keeps its own blade number; NUM_BLADES is the first index
    // past the slots.
    Chisel stray = chisels[0];
    stray.blade = NUM_BLADES;
    EXPECT_DEATH(buy(&stray), "chisel->blade >= 0 && chisel->blade < NUM_BLADES");
}
