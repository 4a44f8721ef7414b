// shop.cpp: the chisel shop: a shelf in the workshop with the chisels on
// offer, their labels and heat bars, dragging the row and buying
//
// [SECTION] offers and layout
// [SECTION] visit and input
// [SECTION] frame
#include "screens/shop.h"

#include <GLES/gl.h>

#include <algorithm>
#include <string>

#include "core/utils.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/chisel_mesh.h"
#include "render/gl.h"
#include "render/glu.h"
#include "render/hud.h"
#include "render/particles_draw.h"
#include "render/workshop.h"
#include "screens/play.h"
#include "screens/shop_internal.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"

namespace shop_state {

Spring<vec3> camera;
Spring<float> ui_anim;
float scroll = 0;
Spring<float> scroll_vel;
Spring<float> sel_raise[MAX_CHISELS];
int num_chisels = 0;
bool leaving = false;
bool done = false;
vec2 mouse_pos;

}  // namespace shop_state

using namespace shop_state;

namespace {

const vec3 SHOP_ORIG(-315, -100, -40);  // the shelf in room coordinates
const vec3 CAMERA_OUT(200, 0, 20);      // from the shelf: where a visit starts and ends
const vec3 CAMERA_IN(30, 0, 10);        // from the shelf: the eye while browsing
const vec3 LOOK_AT(0, 0, 5);            // from the shelf
const float LEFT_BEFORE = 190;          // x from the shelf the eye must pass to leave
const float UI_HIDDEN = 74;             // pixels
const float DRAG_SPEED = -0.4f;         // columns per second per pixel of a drag
const float CHISEL_SPACING = 10;        // world units between chisels on the shelf
const float SHOP_SMOKE_RATE = 0.5f;     // workshop smoke puffs per second

// springs
const float UI_STIFFNESS = 100;
const float SCROLL_STIFFNESS = 100;
const float CAMERA_STIFFNESS = 10;
const float RAISE_STIFFNESS = 100;

// view
const float FIELD_OF_VIEW = 45;  // degrees, vertical
const float NEAR_PLANE = 0.01f, FAR_PLANE = 1000;

// layout, pixels
const int LABEL_TO_BAR = 170;
const int BAR_HEIGHT = 20;
const float BAR_PIXELS = 10;     // per unit of max_stress
const int BUTTON_HALF_WIDTH = 64;
const int BUTTON_HEIGHT = 64;
const int BACK_WIDTH = 138, BACK_HEIGHT = 74;
const int BUTTON_GAP = 8;        // at least between a buy button and the back button
const int LABEL_GAP = 10;        // at least between a label's text and the next column
const int MARGIN = 10;
const int SCORE_X = 130;         // from the right edge
const int SCORE_DIGITS = 6;
const float TITLE_SCALE = 0.5f;

Text names[MAX_CHISELS];

bool on_offer(int j)
{
    const Chisel* owned = inventory[chisels[j].blade];
    // an owned chisel, or one its slot's later chisel outclasses, is not offered
    return !owned || owned < &chisels[j];
}

int text_width(const std::string& text)
{
    int w = 0, h = 0;
    return TTF_SizeText(font, text.c_str(), &w, &h) == 0 ? w : 0;
}

// The description as it stands when each of its lines fits in `width` pixels;
// otherwise its words flowed again into lines that do (a word wider than that
// gets a line of its own).
std::string fit_description(const std::string& text, int width)
{
    bool fits = true;
    for (size_t a = 0; a <= text.size() && fits;) {
        size_t end = std::min(text.find('\n', a), text.size());
        fits = text_width(text.substr(a, end - a)) <= width;
        a = end + 1;
    }
    if (fits)
        return text;
    std::string flowed, line;
    for (size_t a = 0; a < text.size();) {
        size_t end = std::min(text.find_first_of(" \n", a), text.size());
        std::string word = text.substr(a, end - a);
        a = end + 1;
        if (word.empty())
            continue;
        std::string longer = line.empty() ? word : line + " " + word;
        if (line.empty() || text_width(longer) <= width) {
            line = longer;
            continue;
        }
        flowed += line + "\n";
        line = word;
    }
    return flowed + line;
}

int labels_width = 0;  // the screen width the labels were laid out for

// Each description fits its column with a gap before the next one, so that
// on a narrow screen neighbouring labels neither touch nor run off the edge.
void build_labels()
{
    labels_width = scr_width;
    for (int j = 0; chisels[j].description; j++) {
        const Chisel& c = chisels[j];
        const Chisel* owned = inventory[c.blade];
        names[j].init(font, strf("%s\n\n%s\n\nPrice: %d\nReplaces: %s", c.name,
                                 fit_description(c.description, scr_width / 4 - LABEL_GAP).c_str(),
                                 c.price, owned ? owned->name : "(none)"));
    }
}

void start_leaving()
{
    camera.target = SHOP_ORIG + CAMERA_OUT;
    ui_anim.target = UI_HIDDEN;
    leaving = true;
}

// Three quarters down; on a screen too short for that (the handheld's 480
// lines) the buttons rise to stand clear of the back button, which would
// take their lower part's clicks.
int buy_button_y()
{
    return std::min(3 * scr_height / 4, scr_height - BACK_HEIGHT - BUTTON_GAP - BUTTON_HEIGHT);
}

// The pixels the button's picture covers (those whose centres it covers):
// a click anywhere on it buys.
bool in_buy_area(int k, int x, int y)
{
    float left = column_x(k) + scr_width / 8 - BUTTON_HALF_WIDTH;
    float cx = x + 0.5f, cy = y + 0.5f;
    int top = buy_button_y();
    return left <= cx && cx < left + 2 * BUTTON_HALF_WIDTH && top <= cy &&
           cy < top + BUTTON_HEIGHT;
}

void left_pressed(int x, int y)
{
    if (0 < x && x < BACK_WIDTH && scr_height - BACK_HEIGHT < y && y < scr_height) {
        start_leaving();
        return;
    }
    int offers[MAX_CHISELS];
    int n = list_offers(offers);
    for (int k = 0; k < n; k++) {
        const Chisel* c = &chisels[offers[k]];
        if (!in_buy_area(k, x, y) || c->price > score)
            continue;
        play_sound(sound_effect(c->blade == LIGHTSABER_SLOT ? "awwyeah.mp3" : "buy.mp3"), 0);
        buy(c);
        build_labels();
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] offers and layout
// ---------------------------------------------------------------------------

int list_offers(int offers[MAX_CHISELS])
{
    int n = 0;
    // the table is ordered by min_level: the first one too advanced ends the walk
    for (int j = 0; chisels[j].description && chisels[j].min_level <= level_num; j++) {
        assert(j < MAX_CHISELS);
        if (on_offer(j))
            offers[n++] = j;
    }
    return n;
}

float column_x(int k)
{
    int w = scr_width, n = num_chisels;
    return w / 2 - 0.25f * scroll * w - w / 8 + ((1 - n) * w) / 8 + k * (w / 4);
}

// ---------------------------------------------------------------------------
// [SECTION] visit and input
// ---------------------------------------------------------------------------

void open_shop()
{
    play_music("lobby.mp3");
    leaving = false;
    done = false;
    ui_anim = Spring<float>();
    ui_anim.value = UI_HIDDEN;
    camera.value = SHOP_ORIG + CAMERA_OUT;
    camera.velocity = vec3();
    camera.target = SHOP_ORIG + CAMERA_IN;
    for (Spring<float>& s : sel_raise)
        s = Spring<float>();
    int offers[MAX_CHISELS];
    num_chisels = list_offers(offers);
    build_labels();
}

void shop_event(const SDL_Event* event)
{
    // both decoded at the first event, before anything can be bought
    sound_effect("buy.mp3");
    sound_effect("awwyeah.mp3");
    switch (event->type) {
    case SDL_MOUSEMOTION:
        mouse_pos = vec2(event->motion.x, event->motion.y);
        // the row keeps gliding after the release
        if (event->motion.state & SDL_BUTTON(SDL_BUTTON_LEFT)) {
            scroll_vel = Spring<float>();
            scroll_vel.value = DRAG_SPEED * event->motion.xrel;
        }
        break;
    case SDL_KEYDOWN:
        if (event->key.keysym.sym == SDLK_ESCAPE || event->key.keysym.sym == SDLK_q)
            start_leaving();
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event->button.button == SDL_BUTTON_LEFT)
            left_pressed(event->button.x, event->button.y);
        break;
    default:
        break;
    }
}

void shop()
{
    static Timer timer;
    open_shop();
    while (!done) {
        SDL_Event event;
        while (get_event(&event))
            shop_event(&event);
        update_shop(timer.get_dt());
        draw_shop();
        flush_gl();
    }
    kill_particles();
}

// ---------------------------------------------------------------------------
// [SECTION] frame
// ---------------------------------------------------------------------------

namespace {

void add_workshop_smoke(float dt)
{
    if (randf(0, 1 / dt) < SHOP_SMOKE_RATE) {
        add_particle(smoke_puff(room.find_material("smoke").center));
    }
}

void draw_shelf(const int* offers, int n)
{
    float a = 5.0f * num_chisels - 5 + 10 * scroll;
    for (int k = 0; k < n; k++) {
        int j = offers[k];
        float edge[MAX_BLADE_WIDTH] = {};
        glPushMatrix();
        glTranslatef(SHOP_ORIG.x, SHOP_ORIG.y, SHOP_ORIG.z);
        glTranslatef(0, -a, sel_raise[j].value - 1);
        glRotatef(-90, 0, 0, 1);
        create_blade(&blades[chisels[j].blade], edge);
        draw_chisel(&chisels[j], edge);
        glPopMatrix();
        a -= CHISEL_SPACING;
    }
}

void draw_stress_bar(float max_stress)
{
    float l = BAR_PIXELS * max_stress, h = BAR_HEIGHT;
    color cold(1, 1, 0, 1), hot(1, float(1 - 0.1 * max_stress), 0, 1);
    VertexColor bar[6] = {};
    const vec3 corners[6] = {vec3(0, 0, 0), vec3(0, h, 0), vec3(l, 0, 0),
                             vec3(0, h, 0), vec3(l, h, 0), vec3(l, 0, 0)};
    for (int i = 0; i < 6; i++) {
        bar[i].pos = corners[i];
        bar[i].col = corners[i].x > 0 ? hot : cold;
    }
    draw_array(GL_TRIANGLES, bar, 6);
    Vertex outline[5] = {};
    outline[0].pos = vec3(0, 0, 0);
    outline[1].pos = vec3(0, h, 0);
    outline[2].pos = vec3(l, h, 0);
    outline[3].pos = vec3(l, 0, 0);
    outline[4].pos = vec3(0, 0, 0);
    draw_array(GL_LINE_STRIP, outline, 5);
}

struct HudImages {
    Image title, back, buy;
    HudImages()
    {
        title.load("shop.png");
        title.scale(TITLE_SCALE);
        back.load("back_button.png");
        buy.load("buy_button.png");
    }
};

void draw_hud(const int* offers, int n)
{
    static HudImages images;
    int w = scr_width, h = scr_height;
    if (labels_width != w)
        build_labels();
    hud_matrix();

    glPushMatrix();
    glTranslatef(w - SCORE_X, MARGIN - ui_anim.value, 0);
    draw_number(score, SCORE_DIGITS);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(MARGIN, MARGIN, 0);
    images.title.draw();
    glPopMatrix();

    for (int k = 0; k < n; k++) {
        const Chisel& c = chisels[offers[k]];
        float x = column_x(k);
        bool hovered = x < mouse_pos.x && mouse_pos.x < x + w / 4 && h / 4 < mouse_pos.y &&
                       mouse_pos.y < h;
        sel_raise[offers[k]].target = hovered ? 1 : 0;

        glPushMatrix();
        glTranslatef(x, h / 4, 0);
        names[offers[k]].draw();
        glTranslatef(0, LABEL_TO_BAR, 0);
        draw_stress_bar(c.max_stress);
        glPopMatrix();

        if (c.price <= score) {
            glPushMatrix();
            glTranslatef(x + w / 8 - BUTTON_HALF_WIDTH, buy_button_y(), 0);
            images.buy.draw();
            glPopMatrix();
        }
    }

    glPushMatrix();
    glTranslatef(MARGIN, h - BACK_HEIGHT + ui_anim.value, 0);
    images.back.draw();
    glPopMatrix();
}

}  // namespace

void update_shop(float dt)
{
    int n = num_chisels;
    ui_anim.update(dt, UI_STIFFNESS);
    scroll_vel.update(dt, SCROLL_STIFFNESS);
    scroll += scroll_vel.value * dt;
    // the lower bound first: with nothing on offer the upper one wins
    if (scroll < (1 - n) * 0.5)
        scroll = float((1 - n) * 0.5);
    if (scroll > (n - 1) * 0.5)
        scroll = float((n - 1) * 0.5);
    camera.update(dt, CAMERA_STIFFNESS);

    update_particles(dt);
    add_workshop_smoke(dt);

    if (leaving && camera.value.x > SHOP_ORIG.x + LEFT_BEFORE)
        done = true;
    for (Spring<float>& s : sel_raise)
        s.update(dt, RAISE_STIFFNESS);
}

void draw_shop()
{
    int offers[MAX_CHISELS];
    int n = list_offers(offers);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, float(scr_width) / float(scr_height), NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    vec3 eye = camera.value, at = SHOP_ORIG + LOOK_AT;
    gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, 0, 0, 1);
    room.set_lights(false);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        room.draw();
        draw_shelf(offers, n);
        kill_lights();
        draw_smoke(eye);
    }
    draw_hud(offers, n);
}
