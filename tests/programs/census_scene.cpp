// census_scene.cpp: frames whose counts are known by construction, for
// tests/scripts/gl_census.sh to run under the GL census shim at 800 x 480:
//   1 (swap): blended fill: a full-screen quad twice (once straight, once
//     through a perspective frustum, reaching past the window), the same quad
//     back-facing and a triangle behind the eye (both add nothing), two
//     slanted quads half cut off by the near and the far plane, a quad half
//     off the window from buffers, a strip, a fan, points, a wide line strip,
//     an opaque quad;
//   2 (swap): lighting: an indexed grid under three lights, a list under one,
//     a list unlit, and buffer and texture uploads;
//   3 (gl_census_mark "marked"): one small draw after a dropped frame;
//   4 (swap): nothing.
#include <GLES/gl.h>
#include <SDL/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/gles_context.h"
#include "platform/window.h"
#include "screens/startup.h"

namespace {

const int WIDTH = 800, HEIGHT = 480;  // pixels
const int GRID = 10;                  // vertices along each side of the lit grid
const int LIST_VERTICES = 30;         // the lit and unlit triangle lists

using Mark = void (*)(const char*);

void draw_xyz(GLenum mode, const std::vector<GLfloat>& xyz)
{
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glDrawArrays(mode, 0, GLsizei(xyz.size() / 3));
}

// two counter-clockwise triangles over x0..x1, y0..y1 at depth z
std::vector<GLfloat> quad(float x0, float y0, float x1, float y1, float z)
{
    return {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
}

void blended_fill_frame()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);

    std::vector<GLfloat> screen = quad(-1, -1, 1, 1, 0);
    draw_xyz(GL_TRIANGLES, screen);
    draw_xyz(GL_TRIANGLES, quad(1, -1, -1, 1, 0));  // mirrored: clockwise, culled

    glMatrixMode(GL_PROJECTION);
    glFrustumf(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    draw_xyz(GL_TRIANGLES, {-1, -1, 2, 1, -1, 2, 0, 1, 2});
    draw_xyz(GL_TRIANGLES, quad(-4, -4, 4, 4, -2));

    // slanted from y = -1 to y = 1, each crossing a clip plane at y = 0: half the window each
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    draw_xyz(GL_TRIANGLES, {-1, -1, 0, 1, -1, 0, 1, 1, -2, -1, -1, 0, 1, 1, -2, -1, 1, -2});
    draw_xyz(GL_TRIANGLES, {-1, -1, -9, 1, -1, -9, 1, 1, -11, -1, -1, -9, 1, 1, -11, -1, 1, -11});

    // pixel coordinates, y up; a quad 100 x 50 with half of it right of the window
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, WIDTH, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    const GLfloat padded[] = {750, 100, 0, -7, -7, 850, 100, 0, -7, -7, 850, 150, 0, -7, -7, 750, 150, 0, -7, -7};
    const GLushort corners[] = {0, 1, 2, 0, 2, 3};
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof padded, padded, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 5 * sizeof(GLfloat), nullptr);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);

    // 100 x 100 and 50 x 50 squares: a strip's second triangle turns the other way round
    draw_xyz(GL_TRIANGLE_STRIP, {300, 300, 0, 400, 300, 0, 300, 400, 0, 400, 400, 0});
    draw_xyz(GL_TRIANGLE_FAN, {500, 300, 0, 550, 300, 0, 550, 350, 0, 500, 350, 0});
    glPointSize(4);
    draw_xyz(GL_POINTS, {100.5f, 100.5f, 0, 200.5f, 200.5f, 0, 900, 100, 0});
    glPointSize(1);
    glLineWidth(2);
    draw_xyz(GL_LINE_STRIP, {100, 300, 0, 300, 300, 0, 300, 350, 0});
    glLineWidth(1);

    glDisable(GL_BLEND);
    draw_xyz(GL_TRIANGLES, quad(0, 0, WIDTH, HEIGHT, 0));
}

void lit_frame()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
    glNormal3f(0, 0, 1);

    std::vector<GLfloat> grid;
    for (int y = 0; y < GRID; y++)
        for (int x = 0; x < GRID; x++)
            grid.insert(grid.end(), {x * 0.1f - 0.5f, y * 0.1f - 0.5f, 0});
    std::vector<GLushort> triangles;
    for (int y = 0; y + 1 < GRID; y++)
        for (int x = 0; x + 1 < GRID; x++) {
            GLushort a = GLushort(y * GRID + x), b = GLushort(a + 1), c = GLushort(a + GRID), d = GLushort(c + 1);
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(GLfloat)), grid.data(), GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, 2 * 3 * sizeof(GLfloat), grid.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(GLushort)), triangles.data(),
                 GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);

    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
    std::vector<GLfloat> list(grid.begin(), grid.begin() + 3 * LIST_VERTICES);
    draw_xyz(GL_TRIANGLES, list);
    glDisable(GL_LIGHTING);
    draw_xyz(GL_TRIANGLES, list);

    GLuint textures[2];
    glGenTextures(2, textures);
    std::vector<unsigned char> pixels(64 * 32 * 4, 128);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, textures);
}

}  // namespace

int main()
{
    atexit(SDL_Quit);  // on every way out, the window closed cleanly
    try {
        Mark mark = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "gl_census_mark"));
        if (!mark) {
            fprintf(stderr, "census_scene: run it with the GL census shim in LD_PRELOAD\n");
            return 2;
        }
        fullscreen = false;
        scr_width = WIDTH;
        scr_height = HEIGHT;
        start_up(StartupSteps::window_only());
        if (scr_width != WIDTH || scr_height != HEIGHT) {
            fprintf(stderr, "census_scene: the window is %d x %d\n", scr_width, scr_height);
            return 1;
        }
        glEnableClientState(GL_VERTEX_ARRAY);

        blended_fill_frame();
        SDL_GLES_SwapBuffers();
        lit_frame();
        SDL_GLES_SwapBuffers();
        draw_xyz(GL_TRIANGLES, quad(-1, -1, 1, 1, 0));
        mark(nullptr);
        draw_xyz(GL_TRIANGLES, {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0});
        mark("marked");
        SDL_GLES_SwapBuffers();
        return 0;
    } catch (const std::exception& e) {
        return fatal_error(e);
    }
}
