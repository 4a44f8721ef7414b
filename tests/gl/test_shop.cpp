// test_shop.cpp: the chisel shop: what is offered, the row's layout and
// scrolling, buying with its sounds and price rule, hovering, and leaving
#include "screens/shop.h"
#include "screens/shop_internal.h"
#include "test_play_fixture.h"

using namespace play_fixture;
using namespace shop_state;

namespace {

// Camera x checks are offsets from this point: +200 is where the camera starts and where it heads
// on leaving, +30 is where it comes to rest.
const vec3 SHOP_ORIG(-315, -100, -40);

// The shop works on global state that outlives a test, so SetUp puts back the game, score, row
// position and mouse before each one. The helpers act through shop_event and read results from the
// same globals the shop uses.
class Shop : public testing::Test {
protected:
    void SetUp() override
    {
        PlayData::get();
        kill_sounds();
        kill_particles();
        start_game();
        level = &levels[0];
        score = 0;
        scroll = 0;
        // A flick left in the spring by an earlier test would go on moving the row in this one's
        // update_shop calls.
        scroll_vel = Spring<float>();
        mouse_pos = vec2();
    }
    void TearDown() override { kill_sounds(); }

    // The table ends at the entry whose description is null. The pointer returned points into that
    // table, so the tests' inventory comparisons are by address, not by name. An unknown name
    // throws, which fails the test at once instead of handing a null to own().
    static const Chisel* named(const std::string& name)
    {
        for (const Chisel* c = chisels; c->description; c++)
            if (name == c->name)
                return c;
        throw std::runtime_error("no chisel " + name);
    }
    // Each chisel goes into the slot given by its blade, so of two in the list with the same blade
    // the later one stays. Slots not named keep what they held; callers run start_game first.
    static void own(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            inventory[named(n)->blade] = named(n);
    }
    // list_offers fills in indices into chisels and returns how many it wrote; they are turned
    // into names in the same order, so a position here is also a column of the row.
    static std::vector<std::string> offers()
    {
        int list[MAX_CHISELS];
        int n = list_offers(list);
        std::vector<std::string> names;
        for (int k = 0; k < n; k++)
            names.push_back(chisels[list[k]].name);
        return names;
    }
    // The place holds only until the next purchase, since a bought chisel drops out of the offers
    // and later ones move up. Look it up again after buying; -1 means not offered.
    static int column_of(const std::string& name)
    {
        std::vector<std::string> names = offers();
        for (size_t k = 0; k < names.size(); k++)
            if (names[k] == name)
                return int(k);
        return -1;
    }
    // a click in the middle of column k's buy button
    static void click_buy(int k)
    {
        // column_x gives a column's left edge and a column is a quarter of the window wide, so an
        // eighth more is its middle. On the 1024 x 768 window, column 0 at rest gives x 128 and y
        // 576 + 32 = 608.
        SDL_Event e = button_event(SDL_BUTTON_LEFT, int(column_x(k) + scr_width / 8),
                                   3 * scr_height / 4 + 32);
        shop_event(&e);
    }
    static void press(SDLKey key)
    {
        SDL_Event e = key_event(key);
        shop_event(&e);
    }
};

}  // namespace

TEST_F(Shop, OffersFillEmptySlotsOrUpgradeUpToTheLevel)
{
    using Names = std::vector<std::string>;
    // The offered names are compared in order as well as by content. The last case expects an
    // empty row although "Basic curve", "Basic wide flat" and "Sanding hand" are not owned: a
    // better chisel in the slot hides the lesser one.
    struct Case {
        const char* when;
        int level;
        std::initializer_list<const char*> owned;
        Names offered;
    } cases[] = {
        {"start of a game", 0, {}, {"Basic curve", "Basic wide flat", "Strong flat", "Sanding hand"}},
        {"strong flat hides basic flat", 0, {"Strong flat"},
         {"Basic curve", "Basic wide flat", "Sanding hand"}},
        {"level 2 with basic curve", 2, {"Basic curve"},
         {"Basic wide flat", "Strong flat", "Sanding hand", "Basic sharp", "Ultimate flat",
          "Ultimate curve"}},
        {"ultimate curve hides basic curve", 3, {"Ultimate curve", "Strong flat"},
         {"Basic wide flat", "Sanding hand", "Basic sharp", "Ultimate flat", "Samurai's revenge",
          "Jedi's hand", "Lightsaber"}},
        {"everything owned", 5,
         {"Strong flat", "Ultimate flat", "Ultimate curve", "Samurai's revenge", "Basic sharp",
          "Jedi's hand", "Lightsaber"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // A new game comes before the case's level and chisels are set, so that nothing owned in
        // the previous case carries over.
        start_game();
        level_num = c.level;
        own(c.owned);
        EXPECT_EQ(offers(), c.offered);
    }
}

TEST_F(Shop, OpeningStartsTheGlideAndCountsTheOffers)
{
    // Moved away first, so that the x checked below can only come from open_shop placing the
    // camera.
    camera.value = vec3();
    open_shop();
    EXPECT_EQ(num_chisels, 4);
    EXPECT_EQ(camera.value.x, SHOP_ORIG.x + 200);
    EXPECT_EQ(camera.target.x, SHOP_ORIG.x + 30);
    EXPECT_EQ(camera.target.z, SHOP_ORIG.z + 10);
    EXPECT_EQ(ui_anim.value, 74);
    EXPECT_EQ(ui_anim.target, 0);
    EXPECT_FALSE(leaving || done);
    // four columns a quarter of the window wide, centred
    int w = scr_width;
    // With w = 1024 the first column is at 512 - 128 - 384 = 0 and the others at 256, 512 and 768,
    // so four offers just fill the window. The sums are in integers, hence the exact comparison.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(column_x(k), w / 2 - w / 8 + ((1 - 4) * w) / 8 + k * (w / 4));
    // One unit of scroll is one column, and a larger scroll moves the row left: column 0 goes from
    // 0 to -256 at w = 1024.
    scroll = 1;
    EXPECT_EQ(column_x(0), w / 2 - 0.25f * w - w / 8 + ((1 - 4) * w) / 8);
}

TEST_F(Shop, ScrollIsHeldToTheRow)
{
    // The ends lie at plus and minus (n - 1) / 2 for n offers: 1.5 for four, 0 for one. With no
    // offer the same sum gives -0.5, and pushes from both sides are expected to end there.
    struct Case {
        const char* row;
        int level;
        std::initializer_list<const char*> owned;
        float low, high;
    } cases[] = {
        {"one offer", 0, {"Basic curve", "Basic wide flat", "Sanding hand"}, 0, 0},
        {"four offers", 0, {}, -1.5f, 1.5f},
        {"no offer", 5,
         {"Strong flat", "Ultimate flat", "Ultimate curve", "Samurai's revenge", "Basic sharp",
          "Jedi's hand", "Lightsaber"},
         -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        start_game();
        level_num = c.level;
        own(c.owned);
        open_shop();
        // Far beyond either end, so one update must bring it back exactly to the bound.
        scroll = 10;
        update_shop(0.02f);
        EXPECT_EQ(scroll, c.high);
        scroll = -10;
        update_shop(0.02f);
        EXPECT_EQ(scroll, c.low);
    }
}

TEST_F(Shop, BuyButtonAndPurchaseNeedTheFullPrice)
{
    // Exactly the price of "Basic curve", which makes 500 and 499 the two sides of the price rule.
    score = 500;
    open_shop();
    draw_shop();
    int w = scr_width, h = scr_height;
    // Reads the middle of column k's button from the drawn frame, so it needs draw_shop first.
    // Each channel may be off by 0.05, about 12 steps of 255, from the button's colour (0, 180,
    // 180).
    auto button_shown = [&](int k) {
        color c = pixel_at(int(column_x(k) + w / 8), 3 * h / 4 + 32);
        return std::fabs(c.r - 0) < 0.05f && std::fabs(c.g - 180 / 255.f) < 0.05f &&
               std::fabs(c.b - 180 / 255.f) < 0.05f;
    };
    int curve = column_of("Basic curve"), strong = column_of("Strong flat");
    EXPECT_TRUE(button_shown(curve));
    EXPECT_FALSE(button_shown(strong));

    click_buy(strong);
    EXPECT_EQ(score, 500);
    // Slot 0 still holds the chisel a new game starts with, so the refused click changed neither
    // score nor inventory.
    EXPECT_EQ(inventory[0], named("Basic flat"));
    score = 499;
    click_buy(curve);
    EXPECT_EQ(inventory[2], nullptr);
    score = 500;
    click_buy(curve);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(inventory[2], named("Basic curve"));
}

TEST_F(Shop, LightsaberSaysAwwyeahEverythingElseRingsTheTill)
{
    Sound buy_sound, awwyeah;
    load_mpeg(&buy_sound, "buy.mp3");
    load_mpeg(&awwyeah, "awwyeah.mp3");
    // "Lightsaber" is offered at this level but not at the start of a game, and without an offer
    // column_of would give -1.
    level_num = 3;
    score = 100000;
    open_shop();
    click_buy(column_of("Lightsaber"));
    EXPECT_EQ(inventory[6], named("Lightsaber"));
    EXPECT_EQ(plays_in_mix(awwyeah, 1), 1);
    // Empties the mix, so that the next count covers the second purchase alone.
    kill_sounds();
    click_buy(column_of("Basic sharp"));
    EXPECT_EQ(inventory[4], named("Basic sharp"));
    EXPECT_EQ(plays_in_mix(buy_sound, 1), 1);
}

TEST_F(Shop, ColumnsKeepTheirPlaceAfterAPurchase)
{
    score = 100000;
    open_shop();
    float before[4];
    for (int k = 0; k < 4; k++)
        before[k] = column_x(k);
    // The offers shrink to three, but the columns are laid out from num_chisels, which stays 4.
    // "Strong flat" therefore moves from column 2 into column 1, and the second click on the same
    // spot buys it.
    click_buy(1);  // "Basic wide flat"
    EXPECT_EQ(inventory[3], named("Basic wide flat"));
    EXPECT_EQ(offers(), (std::vector<std::string>{"Basic curve", "Strong flat", "Sanding hand"}));
    EXPECT_EQ(num_chisels, 4) << "counted when the shop opened";
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(column_x(k), before[k]);
    // the chisels after the bought one closed up from the right
    click_buy(1);
    EXPECT_EQ(inventory[0], named("Strong flat"));
    // Two offers are left, in columns 0 and 1, so column 3 has nothing behind it. Slot 2 is the
    // one "Basic curve" would fill.
    click_buy(3);
    EXPECT_EQ(inventory[2], nullptr) << "the emptied column sells nothing";
}

TEST_F(Shop, DraggingFlicksTheRowAndItGlidesToRest)
{
    open_shop();
    // Moving 50 pixels with no button held must leave the row's speed alone and only carry the
    // mouse position along.
    SDL_Event idle = motion_event(300, 400, 50, 0, 0);
    shop_event(&idle);
    EXPECT_EQ(scroll_vel.value, 0);
    EXPECT_EQ(mouse_pos.x, 300);
    SDL_Event drag = motion_event(310, 400, 10, 0, SDL_BUTTON(SDL_BUTTON_LEFT));
    shop_event(&drag);
    // Ten pixels to the right give a speed of -4: scroll falls, and since column_x falls as scroll
    // rises, the columns follow the mouse. The target of 0 is what brings the row to rest.
    EXPECT_FLOAT_EQ(scroll_vel.value, -4);
    EXPECT_EQ(scroll_vel.target, 0);
    update_shop(0.02f);
    float moved = scroll;
    EXPECT_LT(moved, 0) << "dragging right moves the row right";
    // Two seconds of updates. The row must still travel beyond the first step, which shows that it
    // glides on after the drag.
    for (int i = 0; i < 100; i++)
        update_shop(0.02f);
    EXPECT_LT(scroll, moved);
    EXPECT_NEAR(scroll_vel.value, 0, 0.01f);
}

TEST_F(Shop, HoveredChiselRises)
{
    open_shop();
    int k = column_of("Strong flat");
    SDL_Event over = motion_event(int(column_x(k) + 20), scr_height / 2, 0, 0, 0);
    shop_event(&over);
    // Both calls are needed: draw_shop sets the rise's target from the mouse position, and
    // update_shop moves the value towards it.
    for (int i = 0; i < 50; i++) {
        update_shop(0.02f);
        draw_shop();
    }
    // sel_raise does not go by column: "Strong flat" stands in column 2 of this row, but its entry
    // is 3.
    EXPECT_EQ(sel_raise[3].target, 1);
    EXPECT_NEAR(sel_raise[3].value, 1, 0.01f);
    EXPECT_EQ(sel_raise[1].target, 0);
    // A quarter of the height is exactly the upper edge of the hover area, and a mouse on the edge
    // counts as outside. Drawing once is enough, as only the target is checked.
    SDL_Event above = motion_event(int(column_x(k) + 20), scr_height / 4, 0, 0, 0);
    shop_event(&above);
    draw_shop();
    EXPECT_EQ(sel_raise[3].target, 0) << "the bound is strict";
}

TEST_F(Shop, LeavingWithEscapeQOrTheBackButton)
{
    SDL_Event back = button_event(SDL_BUTTON_LEFT, 60, scr_height - 30);
    SDL_Event escape = key_event(SDLK_ESCAPE), q = key_event(SDLK_q), other = key_event(SDLK_x);
    // Each way out gets a visit of its own, because open_shop clears leaving and done.
    for (const SDL_Event* e : {&escape, &q, &back}) {
        open_shop();
        shop_event(&other);
        EXPECT_FALSE(leaving);
        // Two seconds without a way out being used: a camera that has come to rest inside must not
        // end the visit.
        for (int i = 0; i < 100; i++)
            update_shop(0.02f);
        EXPECT_FALSE(done);
        shop_event(e);
        EXPECT_TRUE(leaving);
        EXPECT_EQ(ui_anim.target, 74);
        EXPECT_EQ(camera.target.x, SHOP_ORIG.x + 200);
        int frames = 0;
        // The cap of 500 frames turns a camera that does not get out into a failed check rather
        // than an endless loop.
        while (!done && frames < 500) {
            update_shop(0.02f);
            frames++;
        }
        EXPECT_TRUE(done);
        // The camera may still be up to 10 short of its target when done is set, so the test does
        // not ask for the full 200.
        EXPECT_GT(camera.value.x, SHOP_ORIG.x + 190);
        EXPECT_GT(frames, 10) << "the camera glides back out first";
    }
}

TEST_F(Shop, ShopScreenRunsUntilTheCameraIsOut)
{
    score = 600;
    open_shop();
    // Worked out after open_shop, since column_x depends on the number of offers counted there.
    int k = column_of("Basic curve");
    SDL_Event buy = button_event(SDL_BUTTON_LEFT, int(column_x(k) + scr_width / 8),
                                 3 * scr_height / 4 + 32);
    SDL_Event leave = key_event(SDLK_q);
    // Both events are queued before shop() runs its own loop, with the purchase ahead of the key
    // that leaves. The 600 points less the price of 500 leave 100.
    SDL_PushEvent(&buy);
    SDL_PushEvent(&leave);
    shop();
    EXPECT_TRUE(done);
    EXPECT_EQ(inventory[2], named("Basic curve"));
    EXPECT_EQ(score, 100);
    EXPECT_TRUE(live_smoke().empty() && live_chips().empty());
}

// On the handheld's 800 x 480 screen the first column's buy button stands
// over the back button's columns: the whole button shows (read right of the
// back button, which is drawn last) and a click on any row of it buys.
TEST_F(Shop, BuyButtonsOnAShortScreenClearTheBackButton)
{
    scr_width = 800;
    scr_height = 480;
    open_window();
    score = 100000;
    open_shop();
    // open_shop starts the controls at 74, out of place; 0 puts them in at once without running
    // updates.
    ui_anim.value = 0;
    scroll = 0;
    draw_shop();
    int k = column_of("Basic curve");
    int middle = int(column_x(k) + scr_width / 8);
    auto teal = [](color c) {
        return c.r < 0.05f && std::fabs(c.g - 180 / 255.f) < 0.05f && std::fabs(c.b - 180 / 255.f) < 0.05f;
    };
    // Rows are scanned downwards, so the last match is the button's lowest row, the one nearest
    // the back button. At 800 wide the middle is x 100: the scan reads x 150, clear of the back
    // button, while the click goes to x 50, above it.
    int bottom = -1;
    for (int y = 0; y < scr_height; y++)
        if (teal(pixel_at(middle + 50, y)))
            bottom = y;
    ASSERT_GE(bottom, 0) << "no buy button drawn";
    int left = middle - 50;
    ASSERT_LT(left, 138) << "the button does not stand over the back button's columns";

    SDL_Event e = button_event(SDL_BUTTON_LEFT, left, bottom);
    shop_event(&e);
    EXPECT_FALSE(leaving);
    EXPECT_EQ(inventory[2], named("Basic curve"));

    scr_width = 1024;
    scr_height = 768;
    open_window();
}

namespace {

// The shop drawn at one screen size and read back whole; the size is put back
// to the suite's after the test.
class ShopScreen : public Shop {
protected:
    void TearDown() override
    {
        resize(1024, 768);
        Shop::TearDown();
    }
    // a grown window's GL surface takes its new size at a buffer swap
    static void resize(int w, int h)
    {
        scr_width = w;
        scr_height = h;
        open_window();
        flush_gl();
    }
    // the visit at rest with the controls in, the row at `at`
    void draw_at(float at)
    {
        // The order matters: open_shop sets ui_anim to its starting value, so the resting values
        // must be written after it. No update runs in between, so the row is drawn exactly where
        // asked.
        open_shop();
        ui_anim.value = 0;
        scroll = at;
        draw_shop();
        frame.resize(size_t(scr_width) * scr_height * 4);
        glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    }
    // the colour at window pixel (x, y), y down, of the frame read back
    const unsigned char* at(int x, int y) const
    {
        // glReadPixels stores the bottom row first, so y is turned over: y = 0 is found in the
        // last stored row. Neither coordinate is checked, and callers must stay inside the window.
        return &frame[(size_t(scr_height - 1 - y) * scr_width + x) * 4];
    }
    bool is(int x, int y, int r, int g, int b) const
    {
        // A channel may be off by up to 11, so 180 accepts 169 to 191.
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
    }
    // lettering: light grey to white (the background of these shots is dark)
    bool lettered(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] > 110 && std::abs(p[0] - p[1]) < 20 && std::abs(p[0] - p[2]) < 20;
    }
    // the rows of the screen's lower half where window column x has the colour r, g, b
    // (the buttons are there; the shelf lies above them)
    std::vector<int> rows_in(int x, int r, int g, int b) const
    {
        // Filled from top to bottom, so front() is the highest matching row and back() the lowest;
        // empty when the colour is not in that column.
        std::vector<int> rows;
        for (int y = scr_height / 2; y < scr_height; y++)
            if (is(x, y, r, g, b))
                rows.push_back(y);
        return rows;
    }

    std::vector<unsigned char> frame;
};

const int BUY_RGB[3] = {0, 180, 180};   // the fixture's buy button
const int BACK_RGB[3] = {100, 0, 100};  // and its back button

}  // namespace

// With the row scrolled so that each offer in turn is the middle one, no
// label's lettering comes within 4 pixels of the next column, nor runs off
// the right edge, at the handheld's width as at the usual one.
TEST_F(ShopScreen, LabelsKeepClearOfTheNextColumnAndTheEdge)
{
    struct Case {
        int w, h, level;
    } cases[] = {{800, 480, 0}, {800, 480, 3}, {1024, 768, 0}, {1024, 768, 3}};
    for (const Case& c : cases) {
        resize(c.w, c.h);
        start_game();
        level_num = c.level;
        level = &levels[c.level];
        open_shop();
        int n = num_chisels;
        ASSERT_GE(n, 4);
        for (int current = 0; current < n; current++) {
            // Puts offer `current` in the middle: with four offers the positions run from -1.5 to
            // 1.5, and at -1.5 on a 1024 window column 0 starts at 384, which centres its 256
            // pixels.
            draw_at(current - (n - 1) * 0.5f);
            for (int k = 0; k < n; k++) {
                int right = int(column_x(k)) + c.w / 4;  // the next column's left edge
                // Columns partly outside the window are passed over, which also keeps the pixel
                // reads below within the frame.
                if (column_x(k) < 0 || right > c.w)
                    continue;
                int lettered_rows = 0;
                // The 170 rows from a quarter of the height down are searched; one lettered pixel
                // in the last four before the next column is enough to count a row.
                for (int y = c.h / 4; y < c.h / 4 + 170; y++) {
                    bool row = false;
                    for (int x = right - 4; x < right; x++)
                        row = row || lettered(x, y);
                    lettered_rows += row;
                }
                EXPECT_EQ(lettered_rows, 0) << c.w << "x" << c.h << " level " << c.level
                                            << ", offer " << current << " in the middle: column "
                                            << k << " runs to x " << right;
            }
        }
    }
}

// A click on any corner pixel of a buy button's picture buys its chisel, one
// pixel beyond the corner does not, on both screens.
TEST_F(ShopScreen, BuyButtonsTakeClicksOverTheirWholePicture)
{
    for (auto size : {std::array<int, 2>{800, 480}, std::array<int, 2>{1024, 768}}) {
        resize(size[0], size[1]);
        // The first and last columns of a new game's row.
        for (const char* name : {"Basic curve", "Sanding hand"}) {
            start_game();
            score = 100000;
            draw_at(0);
            int k = column_of(name);
            int middle = int(column_x(k)) + size[0] / 8;
            std::vector<int> rows = rows_in(middle, BUY_RGB[0], BUY_RGB[1], BUY_RGB[2]);
            ASSERT_FALSE(rows.empty()) << name << ": no buy button drawn";
            int top = rows.front(), bottom = rows.back(), y = (top + bottom) / 2;
            // Grown outwards from the middle along the button's centre row until the colour ends,
            // so the edges come from the picture itself and not from the layout's sums.
            int left = middle, right = middle;
            while (left > 0 && is(left - 1, y, BUY_RGB[0], BUY_RGB[1], BUY_RGB[2]))
                left--;
            while (right < size[0] - 1 && is(right + 1, y, BUY_RGB[0], BUY_RGB[1], BUY_RGB[2]))
                right++;
            // The full 128 x 64 must have been found; otherwise the corners below would not be the
            // button's real corners.
            ASSERT_EQ(right - left + 1, 128);
            ASSERT_EQ(bottom - top + 1, 64);
            struct Corner {
                int x, y, dx, dy;
            } corners[] = {{left, top, -1, -1},
                           {right, top, 1, -1},
                           {left, bottom, -1, 1},
                           {right, bottom, 1, 1}};
            for (const Corner& c : corners) {
                for (int beyond : {1, 0}) {
                    // A fresh game for each click, because a purchase fills the slot and takes the
                    // chisel off the row, which would spoil the next check.
                    start_game();
                    score = 100000;
                    open_shop();
                    ui_anim.value = 0;
                    scroll = 0;
                    SDL_Event e = button_event(SDL_BUTTON_LEFT, c.x + beyond * c.dx,
                                               c.y + beyond * c.dy);
                    shop_event(&e);
                    // beyond is 1 for the pixel diagonally outside the corner, where no purchase
                    // is expected, and 0 for the corner itself, where one is.
                    EXPECT_EQ(inventory[named(name)->blade] == named(name), !beyond)
                        << size[0] << "x" << size[1] << " " << name << " at " << c.x + beyond * c.dx
                        << ", " << c.y + beyond * c.dy;
                }
            }
        }
    }
}

// However tall the screen, the first column's buy button (over the back
// button's columns on these widths) ends at least 4 rows above the back button.
TEST_F(ShopScreen, BuyAndBackButtonsStayApartAtEveryHeight)
{
    for (int w : {800, 1024})
        for (int h : {400, 480, 520, 560, 583, 584, 600, 700, 768, 900}) {
            resize(w, h);
            start_game();
            score = 100000;
            draw_at(0);
            // It lies inside the first buy button as well: that button is 128 wide around x 100 on
            // the 800 window and around x 128 on the 1024 one.
            int x = 100;  // inside the back button's picture
            std::vector<int> buy = rows_in(x, BUY_RGB[0], BUY_RGB[1], BUY_RGB[2]);
            std::vector<int> back = rows_in(x, BACK_RGB[0], BACK_RGB[1], BACK_RGB[2]);
            ASSERT_FALSE(buy.empty() || back.empty()) << w << "x" << h;
            // A difference of 5 leaves 4 free rows: a buy button ending at row 300 and a back
            // button starting at 305 have 301 to 304 between them.
            EXPECT_GE(back.front() - buy.back(), 5) << w << "x" << h;
        }
}
