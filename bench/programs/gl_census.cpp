// gl_census.cpp: an LD_PRELOAD shim that counts what a program hands to
// GL ES 1.1 in each frame: draw calls, triangles, lit vertices (each distinct
// vertex of a draw once, as a lighting unit with a post-transform cache works
// them), the most lights on at a lit draw, lit vertices times the lights on at
// their draw, bytes uploaded (buffer data and texture pictures) and blended
// fragments (the window area that primitives drawn with GL_BLEND cover, after
// clipping and face culling), and the bytes draws read from client memory
// (indices, and each vertex's arrays that no buffer holds, once per distinct
// vertex), which a driver copies at every draw. A frame ends at each eglSwapBuffers, or where the
// program calls gl_census_mark (found with dlsym when the shim is loaded).
// One line per frame goes to the file named by GL_CENSUS_FILE, else stderr:
//   census frame=N end=LABEL draws=.. triangles=.. lit_vertices=.. lights=..
//          lit_vertex_lights=.. bytes_uploaded=.. blended_fragments=.. client_bytes=..
// Run a program under it with
//   LD_PRELOAD=build/bench/programs/libgl_census.so GL_CENSUS_FILE=census.txt PROGRAM ...
// (a program built with AddressSanitizer wants its libasan first in LD_PRELOAD).
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Tally {
    long draws = 0;
    long triangles = 0;
    long lit_vertices = 0;
    int lights = 0;  // the most at one lit draw
    long lit_vertex_lights = 0;
    long bytes_uploaded = 0;
    double blended_fragments = 0;
    long client_bytes = 0;
};

Tally tally;
long frames = 0;

// what the program put in each buffer object, to read the vertices and
// indices that draws take from buffers
std::map<GLuint, std::vector<unsigned char>> buffers;

template <typename Function>
Function next_definition(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        fprintf(stderr, "gl_census: no %s after the shim\n", name);
        abort();
    }
    return reinterpret_cast<Function>(found);
}

void write_tally(const char* label)
{
    static FILE* out = nullptr;
    if (!out) {
        const char* path = getenv("GL_CENSUS_FILE");
        out = path ? fopen(path, "a") : nullptr;
        if (!out)
            out = stderr;
    }
    fprintf(out,
            "census frame=%ld end=%s draws=%ld triangles=%ld lit_vertices=%ld lights=%d "
            "lit_vertex_lights=%ld bytes_uploaded=%ld blended_fragments=%.0f client_bytes=%ld\n",
            frames, label, tally.draws, tally.triangles, tally.lit_vertices, tally.lights,
            tally.lit_vertex_lights, tally.bytes_uploaded, tally.blended_fragments, tally.client_bytes);
    fflush(out);
}

void end_frame(const char* label)
{
    frames++;
    if (label)
        write_tally(label);
    tally = Tally();
}

// the shadow copy of the buffer bound to target (by its binding query), or null
std::vector<unsigned char>* bound_buffer(GLenum binding)
{
    GLint name = 0;
    glGetIntegerv(binding, &name);
    if (name == 0)
        return nullptr;
    return &buffers[GLuint(name)];
}

// ---- the vertices and indices of a draw ----

// the vertex array as the draw reads positions from it
struct VertexArray {
    GLint size = 0, type = 0, stride = 0, buffer = 0;
    void* pointer = nullptr;
};

VertexArray current_vertex_array()
{
    VertexArray a;
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &a.size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &a.type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &a.stride);
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &a.buffer);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &a.pointer);
    return a;
}

// bytes of one component of an array of type
size_t component_bytes(GLint type)
{
    return type == GL_FLOAT || type == GL_FIXED ? 4 : type == GL_SHORT ? 2 : 1;
}

// the position of vertex `index` as GL reads it from array, false if it lies
// outside the buffer it is read from
bool vertex_position(const VertexArray& array, GLuint index, float out[4])
{
    GLint type = array.type, size = array.size;
    size_t component = component_bytes(type);
    size_t step = array.stride ? size_t(array.stride) : component * size_t(size);
    const unsigned char* at;
    if (array.buffer) {
        const std::vector<unsigned char>& data = buffers[GLuint(array.buffer)];
        size_t offset = reinterpret_cast<uintptr_t>(array.pointer) + index * step;
        if (offset + component * size_t(size) > data.size())
            return false;
        at = data.data() + offset;
    } else {
        at = static_cast<const unsigned char*>(array.pointer) + index * step;
    }
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    for (int i = 0; i < size && i < 4; i++) {
        const unsigned char* c = at + i * component;
        switch (type) {
        case GL_FLOAT: memcpy(&out[i], c, 4); break;
        case GL_FIXED: { int32_t v; memcpy(&v, c, 4); out[i] = float(v) / 65536; break; }
        case GL_SHORT: { int16_t v; memcpy(&v, c, 2); out[i] = v; break; }
        default: out[i] = float(int8_t(*c)); break;
        }
    }
    return true;
}

size_t index_bytes(GLenum type)
{
    return type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_SHORT ? 2 : 1;
}

// the vertex indices of glDrawElements, from the bound index buffer or the client
std::vector<GLuint> element_indices(GLsizei count, GLenum type, const void* indices)
{
    std::vector<GLuint> out;
    size_t bytes = index_bytes(type);
    const unsigned char* at = static_cast<const unsigned char*>(indices);
    if (const std::vector<unsigned char>* buffer = bound_buffer(GL_ELEMENT_ARRAY_BUFFER_BINDING)) {
        size_t offset = reinterpret_cast<uintptr_t>(indices);
        if (offset + bytes * size_t(count) > buffer->size())
            return out;
        at = buffer->data() + offset;
    }
    out.resize(size_t(count));
    for (GLsizei i = 0; i < count; i++) {
        const unsigned char* c = at + i * bytes;
        if (bytes == 4) {
            uint32_t v;
            memcpy(&v, c, 4);
            out[i] = v;
        } else if (bytes == 2) {
            uint16_t v;
            memcpy(&v, c, 2);
            out[i] = v;
        } else {
            out[i] = *c;
        }
    }
    return out;
}

long distinct(const std::vector<GLuint>& indices)
{
    std::vector<GLuint> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    return long(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

long triangles_of(GLenum mode, GLsizei count)
{
    if (mode == GL_TRIANGLES)
        return count / 3;
    if (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN)
        return std::max(count - 2, 0);
    return 0;
}

// ---- blended fragments: the window area a draw covers ----

using Clip = std::vector<std::array<float, 4>>;

// the state that decides where a draw's primitives land and which are culled
struct Window {
    float projection[16];
    float modelview[16];
    GLint viewport[4];
    bool cull;
    GLint front_face = GL_CCW;
    GLint cull_mode = GL_BACK;
    float point_size = 1;
    float line_width = 1;
};

Window current_window()
{
    Window w;
    glGetFloatv(GL_PROJECTION_MATRIX, w.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, w.modelview);
    glGetIntegerv(GL_VIEWPORT, w.viewport);
    w.cull = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_FRONT_FACE, &w.front_face);
    glGetIntegerv(GL_CULL_FACE_MODE, &w.cull_mode);
    glGetFloatv(GL_POINT_SIZE, &w.point_size);
    glGetFloatv(GL_LINE_WIDTH, &w.line_width);
    return w;
}

std::array<float, 4> transform(const float m[16], const float v[4])
{
    std::array<float, 4> out;
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    return out;
}

// clip coordinates of vertex `index`, false if it cannot be read
bool clip_position(const Window& w, const VertexArray& array, GLuint index, std::array<float, 4>* out)
{
    float object[4];
    if (!vertex_position(array, index, object))
        return false;
    std::array<float, 4> eye = transform(w.modelview, object);
    *out = transform(w.projection, eye.data());
    return true;
}

// distance of p inside clip plane k (0..5: -x, +x, -y, +y, -z, +z); >= 0 is inside
float inside(const std::array<float, 4>& p, int k)
{
    float c = p[k / 2];
    return k % 2 ? p[3] - c : p[3] + c;
}

// the polygon clipped to the view volume, one plane after another
Clip clip_polygon(Clip polygon)
{
    for (int k = 0; k < 6 && !polygon.empty(); k++) {
        Clip kept;
        for (size_t i = 0; i < polygon.size(); i++) {
            const std::array<float, 4>& a = polygon[i];
            const std::array<float, 4>& b = polygon[(i + 1) % polygon.size()];
            float da = inside(a, k), db = inside(b, k);
            if (da >= 0)
                kept.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                float t = da / (da - db);
                std::array<float, 4> cut;
                for (int c = 0; c < 4; c++)
                    cut[c] = a[c] + t * (b[c] - a[c]);
                kept.push_back(cut);
            }
        }
        polygon = kept;
    }
    return polygon;
}

void to_window(const Window& w, const std::array<float, 4>& p, double* x, double* y)
{
    *x = w.viewport[0] + (p[0] / p[3] + 1) * 0.5 * w.viewport[2];
    *y = w.viewport[1] + (p[1] / p[3] + 1) * 0.5 * w.viewport[3];
}

// window area of a triangle, 0 if culled
double triangle_area(const Window& w, const Clip& corners)
{
    Clip polygon = clip_polygon(corners);
    if (polygon.size() < 3)
        return 0;
    double area = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        double x0, y0, x1, y1;
        to_window(w, polygon[i], &x0, &y0);
        to_window(w, polygon[(i + 1) % polygon.size()], &x1, &y1);
        area += x0 * y1 - x1 * y0;
    }
    area /= 2;
    if (w.cull) {
        bool front = (area > 0) == (w.front_face == GL_CCW);
        if (w.cull_mode == GL_FRONT_AND_BACK || (w.cull_mode == GL_BACK) != front)
            return 0;
    }
    return std::fabs(area);
}

// a point's square, clipped to the viewport; points whose centre is outside
// the view volume are dropped whole
double point_area(const Window& w, const std::array<float, 4>& p)
{
    for (int k = 0; k < 6; k++)
        if (inside(p, k) < 0)
            return 0;
    double size = w.point_size, x, y;
    to_window(w, p, &x, &y);
    double x0 = std::max(x - size / 2, double(w.viewport[0]));
    double x1 = std::min(x + size / 2, double(w.viewport[0] + w.viewport[2]));
    double y0 = std::max(y - size / 2, double(w.viewport[1]));
    double y1 = std::min(y + size / 2, double(w.viewport[1] + w.viewport[3]));
    return std::max(x1 - x0, 0.0) * std::max(y1 - y0, 0.0);
}

// a line's fragments: its longer window extent times its width, after clipping
double line_area(const Window& w, const std::array<float, 4>& a, const std::array<float, 4>& b)
{
    std::array<float, 4> p = a, q = b;
    for (int k = 0; k < 6; k++) {
        float dp = inside(p, k), dq = inside(q, k);
        if (dp < 0 && dq < 0)
            return 0;
        if ((dp < 0) != (dq < 0)) {
            float t = dp / (dp - dq);
            std::array<float, 4> cut;
            for (int c = 0; c < 4; c++)
                cut[c] = p[c] + t * (q[c] - p[c]);
            (dp < 0 ? p : q) = cut;
        }
    }
    double x0, y0, x1, y1;
    to_window(w, p, &x0, &y0);
    to_window(w, q, &x1, &y1);
    return std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * w.line_width;
}

double blended_area(GLenum mode, const std::vector<GLuint>& indices)
{
    Window w = current_window();
    VertexArray array = current_vertex_array();
    Clip v(indices.size());
    for (size_t i = 0; i < indices.size(); i++)
        if (!clip_position(w, array, indices[i], &v[i]))
            return 0;
    size_t n = v.size();
    double area = 0;
    switch (mode) {
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            area += triangle_area(w, {v[i], v[i + 1], v[i + 2]});
        break;
    case GL_TRIANGLE_STRIP:
        // every other triangle turns the other way round, as GL orders it
        for (size_t i = 0; i + 2 < n; i++)
            area += i % 2 ? triangle_area(w, {v[i + 1], v[i], v[i + 2]}) : triangle_area(w, {v[i], v[i + 1], v[i + 2]});
        break;
    case GL_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < n; i++)
            area += triangle_area(w, {v[0], v[i], v[i + 1]});
        break;
    case GL_POINTS:
        for (size_t i = 0; i < n; i++)
            area += point_area(w, v[i]);
        break;
    case GL_LINE_STRIP:
        for (size_t i = 0; i + 1 < n; i++)
            area += line_area(w, v[i], v[i + 1]);
        break;
    default:
        break;
    }
    return area;
}

// ---- a draw ----

int lights_on()
{
    GLint max_lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
    int on = 0;
    for (GLint i = 0; i < max_lights; i++)
        on += glIsEnabled(GL_LIGHT0 + i);
    return on;
}

// the bytes of one vertex that a draw reads from client memory: every array
// it reads that no buffer holds
long client_vertex_bytes()
{
    struct Array {
        GLenum array, size, type, binding;
    };
    const Array arrays[] = {
        {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_BUFFER_BINDING},
        {GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_BUFFER_BINDING},
        {GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_BUFFER_BINDING},
        {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
         GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING},
    };
    long bytes = 0;
    for (const Array& a : arrays) {
        GLint size = 3, type = 0, buffer = 0;
        if (!glIsEnabled(a.array))
            continue;
        glGetIntegerv(a.binding, &buffer);
        if (buffer != 0)
            continue;
        if (a.size)
            glGetIntegerv(a.size, &size);
        glGetIntegerv(a.type, &type);
        bytes += long(size) * long(component_bytes(type));
    }
    return bytes;
}

// The state is read back from GL at each draw rather than followed through
// glEnable and glDisable: whichever way it was set, this is what the draw uses.
// client_index_bytes: the indices the draw reads from client memory.
void count_draw(GLenum mode, const std::vector<GLuint>& indices, long client_index_bytes)
{
    tally.draws++;
    tally.client_bytes += client_index_bytes + distinct(indices) * client_vertex_bytes();
    tally.triangles += triangles_of(mode, GLsizei(indices.size()));
    if (glIsEnabled(GL_LIGHTING)) {
        long vertices = distinct(indices);
        int lights = lights_on();
        tally.lit_vertices += vertices;
        tally.lit_vertex_lights += vertices * lights;
        tally.lights = std::max(tally.lights, lights);
    }
    if (glIsEnabled(GL_BLEND))
        tally.blended_fragments += blended_area(mode, indices);
}

// bytes of one texel as the program hands it
long texel_bytes(GLenum format, GLenum type)
{
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
        return 2;
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

}  // namespace

extern "C" {

// End the frame counted so far here; write it under label, or drop it when
// label is null.
void gl_census_mark(const char* label)
{
    end_frame(label);
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    static auto real = next_definition<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglSwapBuffers");
    end_frame("swap");
    return real(display, surface);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = next_definition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    std::vector<GLuint> indices(size_t(std::max(count, 0)));
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = GLuint(first) + GLuint(i);
    count_draw(mode, indices, 0);
    real(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto real = next_definition<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    GLint index_buffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &index_buffer);
    long client_index_bytes = index_buffer ? 0 : long(std::max(count, 0)) * long(index_bytes(type));
    count_draw(mode, element_indices(count, type, indices), client_index_bytes);
    real(mode, count, type, indices);
}

void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    static auto real = next_definition<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    if (std::vector<unsigned char>* copy = bound_buffer(binding)) {
        copy->assign(size_t(std::max<GLsizeiptr>(size, 0)), 0);
        if (data && size > 0)
            memcpy(copy->data(), data, size_t(size));
    }
    if (data && size > 0)
        tally.bytes_uploaded += long(size);
    real(target, size, data, usage);
}

void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    static auto real = next_definition<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    std::vector<unsigned char>* copy = bound_buffer(binding);
    if (copy && data && offset >= 0 && size > 0 && size_t(offset) + size_t(size) <= copy->size())
        memcpy(copy->data() + offset, data, size_t(size));
    if (data && size > 0)
        tally.bytes_uploaded += long(size);
    real(target, offset, size, data);
}

void glDeleteBuffers(GLsizei n, const GLuint* names)
{
    static auto real = next_definition<void (*)(GLsizei, const GLuint*)>("glDeleteBuffers");
    for (GLsizei i = 0; i < n; i++)
        buffers.erase(names[i]);
    real(n, names);
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels)
{
    static auto real = next_definition<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                                const void*)>("glTexImage2D");
    if (pixels)
        tally.bytes_uploaded += long(width) * height * texel_bytes(format, type);
    real(target, level, internal_format, width, height, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels)
{
    static auto real = next_definition<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                                const void*)>("glTexSubImage2D");
    if (pixels)
        tally.bytes_uploaded += long(width) * height * texel_bytes(format, type);
    real(target, level, x, y, width, height, format, type, pixels);
}

}  // extern "C"
