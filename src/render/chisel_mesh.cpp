// chisel_mesh.cpp: the blade mesh and the handle models of a drawn chisel
#include "render/chisel_mesh.h"

#include <GLES/gl.h>

#include <algorithm>

namespace {

// Draws a chisel from two parts: a blade whose mesh is rebuilt from the edge profile on each draw,
// and a handle model. draw_chisel picks the handle, draws a metal blade unless the handle is
// itself the whole tool, then draws the model. The two build functions only fill caller-provided
// arrays and make no GL calls, while draw_blade does the GL work. Corner order matters throughout,
// because set_lighting_defaults turns on face culling.
const char* const handle_files[MAX_HANDLES] = {
    "basic.obj", "pro.obj", "ultimate.obj", "scifi.obj", "lightsaber.obj", "deadhand.obj",
};

// Both numbers are positions in handle_files, so reordering that list means changing them too.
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
    // At the first and last cell the clamped neighbour is the cell itself, so the slope there is
    // taken from one side only.
    int lo = std::max(i - 1, 0);
    Vertex v;
    v.pos = vec3(float(i * 0.1), BLADE_LENGTH, edge[i] * EDGE_SCALE);
    // Not unit length: neighbours 0.1 and 0.3 give (-1.2, 0, 2). Lighting relies on GL_NORMALIZE
    // to scale it.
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
    // The exact negative of blade_vertex's normal at the same position, so the two faces meet at
    // the edge but are lit from opposite sides.
    v.normal = vec3((edge[lo] - edge[hi]) * -EDGE_SCALE, 0, float(lo - hi));
    return v;
}

void draw_blade(const Blade* blade, const float* edge)
{
    static Vertex faces[MAX_BLADE_VERTICES];
    Vertex ends[BLADE_END_VERTICES];
    GLState state;
    // Its destructor disables lighting on return, even if the caller had it enabled.
    state.enable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(float(-0.05 * blade->width), 0, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, BLADE_DIFFUSE);
    build_blade_ends(blade, edge, ends);
    draw_array(GL_TRIANGLES, ends, BLADE_END_VERTICES);
    // The build runs while the arguments are evaluated, so faces is filled before draw_array reads
    // it.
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
    // The two back corners swap order compared with the left end, so this triangle also winds
    // counter-clockwise seen from outside.
    out[3] = plain_vertex(x, BLADE_LENGTH, EDGE_SCALE * edge[w - 1], right);
    out[4] = plain_vertex(x, 0, BLADE_THICKNESS, right);
    out[5] = plain_vertex(x, 0, -BLADE_THICKNESS, right);
}

int build_blade_faces(const Blade* blade, const float* edge, Vertex* out)
{
    vec3 front(0, 0, 1), back(0, 0, -1);
    Vertex* v = out;
    // Each pair of neighbouring cells gives two front and two back triangles: 4 cells make 3
    // passes and 36 vertices, a single cell none.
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
        // Set only after every load succeeded: if one throws, the next call loads them all again.
        loaded = true;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, BLADE_SPECULAR);
    if (chisel->handle != LIGHTSABER_HANDLE && chisel->handle != HAND_HANDLE)
        draw_blade(&blades[chisel->blade], edge);
    // draw_group sets specular only for shiny groups, so without this reset matte handle parts
    // would inherit the blade's shine.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &black.r);

    assert(chisel->handle >= 0 && chisel->handle < MAX_HANDLES);
    glPushMatrix();
    if (chisel->handle == HAND_HANDLE)
        glTranslatef(0, BLADE_LENGTH, 0);
    handles[chisel->handle].draw();
    glPopMatrix();
}
