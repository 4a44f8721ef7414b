// chisel.cpp: blades and chisels, the inventory, the cutting switch with its
// sounds, and the blade mesh and handle drawing
//
// [SECTION] blades and chisels
// [SECTION] inventory and cutting
// [SECTION] chisel drawing
#include "sim/chisel.h"

#include <GLES/gl.h>

#include <algorithm>

#include "screens/play.h"
#include "platform/sound.h"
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

const Chisel* inventory[NUM_BLADES];
int blade_num = 0;
float current_blade[MAX_BLADE_WIDTH];
Text chisel_name;
Spring<float> blade_raise;
bool cutting = false;

namespace {

const float CHISEL_DROP_HEIGHT = 10;  // world units above the lathe axis

}  // namespace

void switch_blade()
{
    assert(blade_num >= 0 && blade_num < NUM_BLADES);
    assert(inventory[blade_num]);
    cutting = false;
    create_blade(&blades[blade_num], current_blade);
    blade_raise.value = CHISEL_DROP_HEIGHT;
    blade_raise.velocity = 0;
    blade_raise.target = CHISEL_DROP_HEIGHT;
    chisel_name.init(font, inventory[blade_num]->name);
    // Switching away leaves the hum on; coming back must not lay a second
    // one over it, nor start it again from its beginning.
    if (blade_num == LIGHTSABER_SLOT && !sound_playing(&lightsaber_always))
        play_sound(&lightsaber_always, -1);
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

void begin_cutting()
{
    cutting = true;
    if (blade_num == LIGHTSABER_SLOT)
        play_sound(&lightsaber_hit, -1);
    else if (blade_num == SANDING_SLOT)
        play_sound(&sanding, -1);
    else
        play_sound(&cutting_sound, -1);
}

void end_cutting()
{
    cutting = false;
    stop_sound(&lightsaber_hit);
    stop_sound(&cutting_sound);
    stop_sound(&sanding);
}

// ---------------------------------------------------------------------------
// [SECTION] chisel drawing
// ---------------------------------------------------------------------------

namespace {

const char* const handle_files[MAX_HANDLES] = {
    "basic.obj", "pro.obj", "ultimate.obj", "scifi.obj", "lightsaber.obj", "deadhand.obj",
};

const int LIGHTSABER_HANDLE = 4;  // the model is the whole tool: no metal blade
const int HAND_HANDLE = 5;        // likewise, raised to where a blade's edge would be

const float BLADE_LENGTH = 10;       // from the back (y = 0) to the cutting edge
const float BLADE_THICKNESS = 0.2f;  // half the thickness at the back, each side of z = 0
const float EDGE_SCALE = 6;          // world units per profile unit, as for the wood
const GLfloat BLADE_SPECULAR[] = {0.4f, 0.4f, 0.4f, 1};
const GLfloat BLADE_DIFFUSE[] = {0.5f, 0.5f, 0.7f, 1};  // bluish steel

Vertex plain_vertex(float x, float y, float z, const vec3& normal)
{
    Vertex v;
    v.pos = vec3(x, y, z);
    v.normal = normal;
    return v;
}

// edge cell i seen from the front (+z) face
Vertex blade_vertex(const Blade* blade, const float* edge, int i)
{
    assert(i >= 0 && i < blade->width);
    int hi = std::min(i + 1, blade->width - 1);
    int lo = std::max(i - 1, 0);
    Vertex v;
    v.pos = vec3(float(i * 0.1), BLADE_LENGTH, edge[i] * EDGE_SCALE);
    v.normal = vec3((edge[lo] - edge[hi]) * EDGE_SCALE, 0, float(hi - lo));
    return v;
}

// edge cell i seen from the back (-z) face
Vertex blade_vertex2(const Blade* blade, const float* edge, int i)
{
    int hi = std::min(i + 1, blade->width - 1);
    int lo = std::max(i - 1, 0);
    Vertex v;
    v.pos = vec3(float(i * 0.1), BLADE_LENGTH, edge[i] * EDGE_SCALE);
    v.normal = vec3((edge[lo] - edge[hi]) * -EDGE_SCALE, 0, float(lo - hi));
    return v;
}

void draw_blade(const Blade* blade, const float* edge)
{
    static Vertex faces[MAX_BLADE_VERTICES];
    Vertex ends[BLADE_END_VERTICES];
    GLState state;
    state.enable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(float(-0.05 * blade->width), 0, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, BLADE_DIFFUSE);
    build_blade_ends(blade, edge, ends);
    draw_array(GL_TRIANGLES, ends, BLADE_END_VERTICES);
    draw_array(GL_TRIANGLES, faces, build_blade_faces(blade, edge, faces));
    glPopMatrix();
}

}  // namespace

void build_blade_ends(const Blade* blade, const float* edge, Vertex* out)
{
    int w = blade->width;
    float x = float((w - 1) * 0.1);
    vec3 left(-1, 0, 0), right(1, 0, 0);
    out[0] = plain_vertex(0, BLADE_LENGTH, EDGE_SCALE * edge[0], left);
    out[1] = plain_vertex(0, 0, -BLADE_THICKNESS, left);
    out[2] = plain_vertex(0, 0, BLADE_THICKNESS, left);
    out[3] = plain_vertex(x, BLADE_LENGTH, EDGE_SCALE * edge[w - 1], right);
    out[4] = plain_vertex(x, 0, BLADE_THICKNESS, right);
    out[5] = plain_vertex(x, 0, -BLADE_THICKNESS, right);
}

int build_blade_faces(const Blade* blade, const float* edge, Vertex* out)
{
    vec3 front(0, 0, 1), back(0, 0, -1);
    Vertex* v = out;
    for (int i = 0; i + 1 < blade->width; i++) {
        float x0 = float(i * 0.1), x1 = float((i + 1) * 0.1);
        *v++ = blade_vertex(blade, edge, i + 1);
        *v++ = blade_vertex(blade, edge, i);
        *v++ = plain_vertex(x1, 0, BLADE_THICKNESS, front);
        *v++ = blade_vertex(blade, edge, i);
        *v++ = plain_vertex(x0, 0, BLADE_THICKNESS, front);
        *v++ = plain_vertex(x1, 0, BLADE_THICKNESS, front);
        *v++ = blade_vertex2(blade, edge, i);
        *v++ = blade_vertex2(blade, edge, i + 1);
        *v++ = plain_vertex(x0, 0, -BLADE_THICKNESS, back);
        *v++ = blade_vertex2(blade, edge, i + 1);
        *v++ = plain_vertex(x1, 0, -BLADE_THICKNESS, back);
        *v++ = plain_vertex(x0, 0, -BLADE_THICKNESS, back);
    }
    return int(v - out);
}

void draw_chisel(const Chisel* chisel, const float* edge)
{
    static Model handles[MAX_HANDLES];
    static bool loaded = false;
    if (!loaded) {
        for (int i = 0; i < MAX_HANDLES; i++)
            handles[i].load(handle_files[i]);
        loaded = true;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, BLADE_SPECULAR);
    if (chisel->handle != LIGHTSABER_HANDLE && chisel->handle != HAND_HANDLE)
        draw_blade(&blades[chisel->blade], edge);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &black.r);

    assert(chisel->handle >= 0 && chisel->handle < MAX_HANDLES);
    glPushMatrix();
    if (chisel->handle == HAND_HANDLE)
        glTranslatef(0, BLADE_LENGTH, 0);
    handles[chisel->handle].draw();
    glPopMatrix();
}
