// hud.cpp: the pixel projection of the controls and the digit read-out
#include "render/hud.h"

#include <GLES/gl.h>

#include "platform/window.h"
#include "render/gl.h"

// Sets up a pixel coordinate system and draws numbers as textured cells. draw_number sets no
// matrix itself: its cells start at x = 0, y = 0 of the current model-view matrix, so the caller
// calls hud_matrix first and translates to place the number.
void hud_matrix()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, scr_width, scr_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {

const float DIGIT_WIDTH = 20;           // pixels
const float DIGIT_HEIGHT = 32;          // pixels
const float DIGIT_TEXTURE_SPAN = 0.078125f;  // 20 of the strip's 256 texels
const int MAX_DIGITS = 10;
Vertex digit_vertex(float x, float y, float s, float t)
{
    Vertex v;
    v.pos = vec3(x, y, 0);
    v.texcoord = vec2(s, t);
    return v;
}

}  // namespace

void draw_number(int v, int count)
{
    static GLuint digits = INVALID_TEXTURE;
    if (digits == INVALID_TEXTURE)
        digits = load_texture("digits.png");
    assert(v >= 0);
    // cells has room for MAX_DIGITS digits of two triangles each, so a larger count would write
    // past its end.
    assert(count >= 0 && count <= MAX_DIGITS);

    GLState state;
    state.enable(GL_BLEND);
    state.enable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, digits);

    Face cells[2 * MAX_DIGITS];
    // Digits come off the low end, so cells fill from right to left. With v = 42 and count = 3, 2
    // lands at x = 40, 4 at 20 and a 0 at 0. Digits beyond count are dropped: 1234 shows as 234.
    for (int k = 0; k < count; k++) {
        int d = v % 10;
        v /= 10;
        float x0 = DIGIT_WIDTH * (count - 1 - k), x1 = x0 + DIGIT_WIDTH;
        float s0 = d * DIGIT_TEXTURE_SPAN, s1 = s0 + DIGIT_TEXTURE_SPAN;
        Vertex top_left = digit_vertex(x0, 0, s0, 0);
        Vertex bottom_left = digit_vertex(x0, DIGIT_HEIGHT, s0, 1);
        Vertex top_right = digit_vertex(x1, 0, s1, 0);
        Vertex bottom_right = digit_vertex(x1, DIGIT_HEIGHT, s1, 1);
        cells[2 * k] = Face{{top_left, bottom_left, top_right}};
        cells[2 * k + 1] = Face{{bottom_left, bottom_right, top_right}};
    }
    draw_faces(cells, 2 * count);
}
