// gl.cpp: the graphics layer: scoped GL state, vertex arrays, lights, textures,
// screen images, text labels and models
//
// [SECTION] GL state, vertex arrays and lights
// [SECTION] textures
// [SECTION] images and text labels
// [SECTION] models
#include "render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <malloc.h>
#include <unistd.h>

#include "render/glu.h"

color white_color(1, 1, 1, 1);
TTF_Font* font = nullptr;

// ---------------------------------------------------------------------------
// [SECTION] GL state, vertex arrays and lights
// ---------------------------------------------------------------------------

namespace {

const GLfloat LIGHT_AMBIENT[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const GLfloat LIGHT_QUADRATIC_ATTENUATION = 0.00001f;
const GLfloat MATERIAL_SHININESS = 70;

int num_lights = 0;

// The software renderer allocates its scene memory afresh for every frame:
// up to this much freed at the top of the heap is kept for the next frame
// rather than given back and faulted in again.
const int RENDERER_TRIM_THRESHOLD = 8 << 20;  // bytes

}  // namespace

GLState::~GLState()
{
    for (int i = 0; i < m_num_states; i++)
        glDisable(m_states[i]);
}

void GLState::enable(int cap)
{
    assert(m_num_states < MAX_STATES);
    glEnable(cap);
    m_states[m_num_states++] = cap;
}

GLClientState::~GLClientState()
{
    for (int i = 0; i < m_num_states; i++)
        glDisableClientState(m_states[i]);
}

void GLClientState::enable(int array)
{
    assert(m_num_states < MAX_STATES);
    glEnableClientState(array);
    m_states[m_num_states++] = array;
}

namespace {

// Address arithmetic on integers: the base may be null, as an offset into the
// bound vertex buffer or for an empty list.
const void* field_pointer(uintptr_t base, size_t offset)
{
    return reinterpret_cast<const void*>(base + offset);
}

// Point the vertex, normal and texture-coordinate arrays at a run of Vertex
// records (or at an offset into the bound buffer).
void point_at_vertex_records(GLClientState& state, const Vertex* v)
{
    state.enable(GL_VERTEX_ARRAY);
    state.enable(GL_NORMAL_ARRAY);
    state.enable(GL_TEXTURE_COORD_ARRAY);
    uintptr_t base = reinterpret_cast<uintptr_t>(v);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field_pointer(base, offsetof(Vertex, pos)));
    glNormalPointer(GL_FLOAT, sizeof(Vertex), field_pointer(base, offsetof(Vertex, normal)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), field_pointer(base, offsetof(Vertex, texcoord)));
}

void draw_vertex_records(GLenum mode, const Vertex* v, int len)
{
    GLClientState state;
    point_at_vertex_records(state, v);
    glDrawArrays(mode, 0, len);
}

}  // namespace

void draw_array(GLenum mode, const Vertex* v, int len)
{
    if (mode == GL_TRIANGLES)
        assert(len % 3 == 0);
    draw_vertex_records(mode, v, len);
}

void draw_array(GLenum mode, const VertexColor* v, int len)
{
    if (mode == GL_TRIANGLES)
        assert(len % 3 == 0);
    GLClientState state;
    state.enable(GL_VERTEX_ARRAY);
    state.enable(GL_COLOR_ARRAY);
    uintptr_t base = reinterpret_cast<uintptr_t>(v);
    glVertexPointer(3, GL_FLOAT, sizeof(VertexColor), field_pointer(base, offsetof(VertexColor, pos)));
    glColorPointer(4, GL_FLOAT, sizeof(VertexColor), field_pointer(base, offsetof(VertexColor, col)));
    glDrawArrays(mode, 0, len);
}

void draw_array(GLenum mode, const VertexTexCoord* v, int len)
{
    if (mode == GL_TRIANGLES)
        assert(len % 3 == 0);
    GLClientState state;
    state.enable(GL_VERTEX_ARRAY);
    state.enable(GL_TEXTURE_COORD_ARRAY);
    uintptr_t base = reinterpret_cast<uintptr_t>(v);
    glVertexPointer(3, GL_FLOAT, sizeof(VertexTexCoord), field_pointer(base, offsetof(VertexTexCoord, pos)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(VertexTexCoord), field_pointer(base, offsetof(VertexTexCoord, texcoord)));
    glDrawArrays(mode, 0, len);
}

void draw_array(GLenum mode, const vec3* v, int len)
{
    if (mode == GL_TRIANGLES)
        assert(len % 3 == 0);
    GLClientState state;
    state.enable(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(vec3), v);
    glDrawArrays(mode, 0, len);
}

void draw_faces(const Face* faces, int count)
{
    draw_vertex_records(GL_TRIANGLES, reinterpret_cast<const Vertex*>(faces), count * 3);
}

void draw_indexed_triangles(const Vertex* v, const GLushort* indices, int count)
{
    assert(count % 3 == 0);
    GLClientState state;
    point_at_vertex_records(state, v);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
}

void set_light(const vec3& pos, const color& col, bool specular_only)
{
    if (num_lights >= MAX_LIGHTS)
        return;
    GLenum light = GL_LIGHT0 + num_lights++;
    // the order of these calls is part of what a GL trace of a frame shows
    glLightfv(light, GL_DIFFUSE, specular_only ? &black.r : &col.r);
    glLightfv(light, GL_AMBIENT, specular_only ? &black.r : LIGHT_AMBIENT);
    glLightf(light, GL_QUADRATIC_ATTENUATION, LIGHT_QUADRATIC_ATTENUATION);
    glLightfv(light, GL_SPECULAR, &col.r);
    const GLfloat position[4] = {pos.x, pos.y, pos.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    glEnable(light);
}

void kill_lights()
{
    // GL_LIGHT0 stays on for the whole run; the next set_light reconfigures it
    for (int i = 1; i < num_lights; i++)
        glDisable(GL_LIGHT0 + i);
    num_lights = 0;
}

void keep_renderer_memory()
{
    // A fixed threshold: glibc's own moves with what was freed before, so that
    // whether the heap is trimmed between frames would depend on the history.
    mallopt(M_TRIM_THRESHOLD, RENDERER_TRIM_THRESHOLD);
}

void init_gl()
{
    printf("init_gl()\n");
    fprintf(stderr, "WARNING: OpenGL 2.0 not found - shaders not available!\n");
}

void set_lighting_defaults()
{
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &black.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, MATERIAL_SHININESS);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &black.r);
}

// ---------------------------------------------------------------------------
// [SECTION] textures
// ---------------------------------------------------------------------------

namespace {

struct PixelFormat {
    int components;  // 0 in the end record
    GLenum format;
};

// grey pictures become alpha-only textures: their levels are coverage
const PixelFormat PIXEL_FORMATS[] = {
    {1, GL_ALPHA},
    {3, GL_RGB},
    {4, GL_RGBA},
    {0, 0},
};

GLenum gl_format(int components)
{
    for (const PixelFormat* f = PIXEL_FORMATS; f->components != 0; f++)
        if (f->components == components)
            return f->format;
    assert(0);
    return 0;
}

// Upload one level of the bound texture from tightly packed rows. GL's default
// row alignment of 4 bytes would skew pictures whose rows are 1, 2 or 6 bytes.
void upload_level(GLint level, GLenum format, int width, int height, const unsigned char* data)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, format, width, height, 0, format, GL_UNSIGNED_BYTE, data);
}

void check_texture_size(const Bitmap& bitmap, const char* path)
{
    if (round_power2(bitmap.width) != bitmap.width || round_power2(bitmap.height) != bitmap.height)
        throw std::runtime_error("Non power-of-two texture: " + std::string(path));
}

// The next smaller mipmap level of a power-of-two picture: each texel is the
// rounded mean of the 2 x 2 texels above it, of 2 once a side is down to one.
void halve_bitmap(const Bitmap& above, Bitmap* below)
{
    int n = above.components;
    below->width = std::max(above.width / 2, 1);
    below->height = std::max(above.height / 2, 1);
    below->components = n;
    below->data.resize(size_t(below->width) * below->height * n);
    size_t stride = size_t(above.width) * n;
    size_t right = above.width > 1 ? n : 0;
    size_t down = above.height > 1 ? stride : 0;
    unsigned char* out = below->data.data();
    for (int y = 0; y < below->height; y++) {
        const unsigned char* row = above.data.data() + 2 * y * stride;
        for (int x = 0; x < below->width; x++) {
            const unsigned char* p = row + 2 * x * right;
            for (int c = 0; c < n; c++, p++)
                *out++ = static_cast<unsigned char>((p[0] + p[right] + p[down] + p[down + right] + 2) / 4);
        }
    }
}

// Upload every level from the picture down to 1 x 1, made here rather than by
// GL: drivers that build them on upload compile and run a shader for it, the
// largest cost of start-up. Takes the picture's pixels, which it frees.
void upload_mipmaps(GLenum format, Bitmap&& picture)
{
    Bitmap level = std::move(picture), next;
    for (GLint i = 0;; i++) {
        upload_level(i, format, level.width, level.height, level.data.data());
        if (level.width == 1 && level.height == 1)
            break;
        halve_bitmap(level, &next);
        std::swap(level, next);
    }
}

struct CachedTexture {
    GLuint texture;
    int width, height, components;  // of the picture, for its log lines
};

// textures by the file they came from: models that share a picture share it
std::map<std::string, CachedTexture> textures;

// the file's name from the root, so that the same relative name under another
// working directory is another file
std::string absolute_path(const char* path)
{
    if (path[0] == '/')
        return path;
    char* cwd = getcwd(nullptr, 0);
    std::string absolute = std::string(cwd ? cwd : "") + "/" + path;
    free(cwd);
    return absolute;
}

}  // namespace

GLuint load_texture(const char* path)
{
    std::string key = absolute_path(path);
    auto cached = textures.find(key);
    if (cached != textures.end()) {
        // the log reads as if the picture were loaded again
        const CachedTexture& t = cached->second;
        printf("loading %s\n  %d x %d x %d\n", path, t.width, t.height, t.components);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        return t.texture;
    }

    Bitmap bitmap;
    load_image_file(&bitmap, path);
    GLenum format = gl_format(bitmap.components);
    check_texture_size(bitmap, path);
    CachedTexture entry = {0, bitmap.width, bitmap.height, bitmap.components};

    glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    upload_mipmaps(format, std::move(bitmap));
    textures[key] = entry;
    return entry.texture;
}

void check_texture(const char* path)
{
    Bitmap header;
    read_picture(&header, path, false);
    gl_format(header.components);
    check_texture_size(header, path);
}

// ---------------------------------------------------------------------------
// [SECTION] images and text labels
// ---------------------------------------------------------------------------

namespace {

const SDL_Color TEXT_FOREGROUND = {255, 255, 255, 0};
const SDL_Color TEXT_BACKGROUND = {0, 0, 0, 0};
// opacity of the dark ring one pixel wide around every glyph of a label
const float LABEL_OUTLINE_ALPHA = 0.85f;

struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFreer>;

Vertex quad_vertex(float x, float y, float s, float t)
{
    Vertex v;
    v.pos = vec3(x, y, 0);
    v.texcoord = vec2(s, t);
    return v;
}

// The texture over (0, 0)-(width, height), its row 0 along the top edge; the
// corner order is counter-clockwise on the y-down screen, so culling keeps it.
void draw_quad(GLuint texture, int width, int height, bool blend)
{
    GLState state;
    state.enable(GL_TEXTURE_2D);
    if (blend) {
        state.enable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    float w = float(width), h = float(height);
    const Vertex quad[6] = {
        quad_vertex(0, 0, 0, 0), quad_vertex(0, h, 0, 1), quad_vertex(w, 0, 1, 0),
        quad_vertex(0, h, 0, 1), quad_vertex(w, h, 1, 1), quad_vertex(w, 0, 1, 0),
    };
    draw_array(GL_TRIANGLES, quad, 6);
}

// Upload a picture without mipmaps, into the texture name held in *texture
// or, while there is none, a new one.
void upload_flat(GLuint* texture, GLint filter, GLenum format, int width, int height,
                 const unsigned char* data)
{
    if (*texture == INVALID_TEXTURE)
        glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    upload_level(0, format, width, height, data);
}

// One 8-bit surface per line of text; an empty line still takes a line's
// height. A line the renderer refuses ends the label there.
std::vector<Surface> render_lines(TTF_Font* font, const std::string& text)
{
    std::vector<Surface> lines;
    size_t a = 0;
    while (a < text.size()) {
        size_t end = text.find('\n', a);
        if (end == std::string::npos)
            end = text.size();
        std::string line = end > a ? text.substr(a, end - a) : " ";
        Surface surface(TTF_RenderText_Shaded(font, line.c_str(), TEXT_FOREGROUND, TEXT_BACKGROUND));
        if (!surface)
            break;
        lines.push_back(std::move(surface));
        a = end + 1;
    }
    return lines;
}

// Glyph coverage to luminance and alpha: the glyphs in white over a dark ring
// one pixel wide, so that a label reads over white panes as over the dark floor.
std::vector<unsigned char> outline_label(const std::vector<unsigned char>& coverage, int width, int height)
{
    std::vector<unsigned char> out(coverage.size() * 2);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int ring = 0;
            for (int v = std::max(y - 1, 0); v <= std::min(y + 1, height - 1); v++)
                for (int u = std::max(x - 1, 0); u <= std::min(x + 1, width - 1); u++)
                    ring = std::max(ring, int(coverage[size_t(v) * width + u]));
            size_t i = size_t(y) * width + x;
            float glyph = coverage[i] / 255.0f;
            float alpha = glyph + LABEL_OUTLINE_ALPHA * ring / 255.0f * (1 - glyph);
            out[2 * i] = (unsigned char)(alpha > 0 ? glyph / alpha * 255 + 0.5f : 0);
            out[2 * i + 1] = (unsigned char)(alpha * 255 + 0.5f);
        }
    return out;
}

}  // namespace

Image::~Image()
{
    if (m_texture != INVALID_TEXTURE)
        glDeleteTextures(1, &m_texture);
}

void Image::load(const char* path)
{
    Bitmap picture;
    load_image_file(&picture, path);
    GLenum format = gl_format(picture.components);
    components = picture.components;
    width = round_power2(picture.width);
    height = round_power2(picture.height);

    // the picture in the top-left corner, zero (transparent) padding around it
    size_t picture_stride = size_t(picture.width) * components;
    size_t padded_stride = size_t(width) * components;
    std::vector<unsigned char> padded(padded_stride * height, 0);
    for (int i = 0; i < picture.height; i++)
        memcpy(&padded[i * padded_stride], &picture.data[i * picture_stride], picture_stride);
    upload_flat(&m_texture, GL_LINEAR, format, width, height, padded.data());
}

void Image::scale(float f)
{
    width = int(width * f);
    height = int(height * f);
}

void Image::draw() const
{
    assert(m_texture != INVALID_TEXTURE);
    draw_quad(m_texture, width, height, components == 4 || components == 1);
}

Text::~Text()
{
    if (m_texture != INVALID_TEXTURE)
        glDeleteTextures(1, &m_texture);
}

void Text::init(TTF_Font* font, const std::string& text)
{
    // labels show server replies too: their size must not decide the stack's
    std::string shown;
    size_t a = 0;
    for (int n = 0; a < text.size() && n < MAX_LABEL_LINES; n++) {
        size_t end = std::min(text.find('\n', a), text.size());
        shown.append(text, a, std::min(end - a, MAX_LABEL_LINE)).push_back('\n');
        a = end + 1;
    }
    std::vector<Surface> lines = render_lines(font, shown);
    int text_width = 0, text_height = 0;
    for (const Surface& line : lines) {
        text_width = std::max(text_width, line->w);
        text_height += line->h;
    }
    width = round_power2(text_width);
    height = round_power2(text_height);

    // the renderer's pixel values are the glyph coverage: the glyphs' opacity
    std::vector<unsigned char> pixels(size_t(width) * height, 0);
    unsigned char* row = pixels.data();
    for (Surface& line : lines) {
        const unsigned char* source = static_cast<const unsigned char*>(line->pixels);
        for (int y = 0; y < line->h; y++, row += width)
            memcpy(row, source + y * line->pitch, line->w);
        line.reset();
    }
    upload_flat(&m_texture, GL_NEAREST, GL_LUMINANCE_ALPHA, width, height,
                outline_label(pixels, width, height).data());
}

void Text::draw() const
{
    assert(m_texture != INVALID_TEXTURE);
    draw_quad(m_texture, width, height, true);
}

// ---------------------------------------------------------------------------
// [SECTION] models
// ---------------------------------------------------------------------------

namespace {

const GLfloat SHINY_SPECULAR[4] = {0.4f, 0.4f, 0.4f, 1.0f};

void delete_buffers(std::map<std::string, Group>& groups)
{
    for (auto& entry : groups)
        if (entry.second.num_faces > 0) {
            glDeleteBuffers(1, &entry.second.vbo);
            glDeleteBuffers(1, &entry.second.ibo);
        }
}

static_assert(sizeof(Vertex) == 8 * sizeof(float), "a corner's bytes are its values and nothing else");

// Each distinct corner once, the triangles as indices into them: the renderer
// then lights a corner once instead of once for every triangle that shares it.
// Corners are the same only when all their bytes are, so each is lit exactly
// as before. False when there are more corners than 16-bit indices can name.
bool index_faces(const std::vector<Face>& faces, IndexedMesh* out)
{
    std::unordered_map<std::string_view, GLushort> index_of;
    out->indices.reserve(faces.size() * 3);
    for (const Face& face : faces)
        for (const Vertex& corner : face.v) {
            std::string_view bytes(reinterpret_cast<const char*>(&corner), sizeof corner);
            auto found = index_of.try_emplace(bytes, GLushort(out->vertices.size()));
            if (found.second) {
                if (out->vertices.size() > UINT16_MAX)
                    return false;
                out->vertices.push_back(corner);
            }
            out->indices.push_back(found.first->second);
        }
    return true;
}

void bound_faces(const std::vector<Face>& faces, vec3* low, vec3* high)
{
    *low = *high = faces[0].v[0].pos;
    for (const Face& face : faces)
        for (const Vertex& corner : face.v) {
            const vec3& p = corner.pos;
            *low = vec3(std::min(low->x, p.x), std::min(low->y, p.y), std::min(low->z, p.z));
            *high = vec3(std::max(high->x, p.x), std::max(high->y, p.y), std::max(high->z, p.z));
        }
}

// The sides of the view volume as planes in the model's coordinates, each
// with its normal of length 1 pointing into the volume. The far side is left
// out: near the far plane depth is too coarse to tell what GL would keep.
struct ViewSides {
    float planes[5][4];
    int count = 0;
};

// How far outside a side a box must lie to be left out, in model units: the
// rounding of the two matrix products, GL's and ours, stays far below it at
// the workshop's scale (1000 units).
const float OUTSIDE_MARGIN = 0.05f;

ViewSides current_view_sides()
{
    float projection[16], modelview[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    multiply_matrices(projection, modelview, clip);
    // w + x, w - x, w + y, w - y, w + z: each at least 0 inside
    const int rows[5] = {0, 0, 1, 1, 2};
    const float signs[5] = {1, -1, 1, -1, 1};
    ViewSides sides;
    for (int i = 0; i < 5; i++) {
        float plane[4];
        for (int c = 0; c < 4; c++)
            plane[c] = clip[c * 4 + 3] + signs[i] * clip[c * 4 + rows[i]];
        float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // a degenerate matrix gives a side that bounds nothing
        if (!(length > 0))
            continue;
        for (int c = 0; c < 4; c++)
            sides.planes[sides.count][c] = plane[c] / length;
        sides.count++;
    }
    return sides;
}

// every corner of the box lies outside one of the sides
bool outside_view(const ViewSides& sides, const vec3& low, const vec3& high)
{
    for (int i = 0; i < sides.count; i++) {
        const float* p = sides.planes[i];
        // the corner furthest into the volume
        float x = p[0] > 0 ? high.x : low.x, y = p[1] > 0 ? high.y : low.y, z = p[2] > 0 ? high.z : low.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -OUTSIDE_MARGIN)
            return true;
    }
    return false;
}

// The group's triangles go to new buffers, which the caller leaves bound.
Group make_group(const ModelGroup& file_group)
{
    const Material& m = file_group.material;
    Group group;
    group.col = m.col;
    group.texture = m.texture.empty() ? INVALID_TEXTURE : load_texture(m.texture.c_str());
    group.num_faces = int(file_group.faces.size());
    group.name = m.name;
    group.intensity = m.intensity;
    group.spec = m.spec;
    group.center = file_group.center;
    group.lights = file_group.lights;
    if (group.num_faces == 0)
        return group;
    bound_faces(file_group.faces, &group.low, &group.high);
    glGenBuffers(1, &group.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, group.vbo);
    IndexedMesh indexed;
    if (index_faces(file_group.faces, &indexed)) {
        glBufferData(GL_ARRAY_BUFFER, indexed.vertices.size() * sizeof(Vertex), indexed.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &group.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, group.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexed.indices.size() * sizeof(GLushort),
                     indexed.indices.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, group.num_faces * sizeof(Face), file_group.faces.data(),
                     GL_STATIC_DRAW);
    }
    return group;
}

void draw_group(const Group& group)
{
    GLState state;
    if (group.spec)
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, SHINY_SPECULAR);
    glBindBuffer(GL_ARRAY_BUFFER, group.vbo);
    if (group.texture != INVALID_TEXTURE) {
        // the texture modulates a lit white surface
        state.enable(GL_LIGHTING);
        state.enable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, group.texture);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
    } else if (group.intensity <= GLOW_THRESHOLD) {
        state.enable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &group.col.r);
    }
    // a glowing material stays unlit, in the current colour: white in this game
    if (group.ibo != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, group.ibo);
        draw_indexed_triangles(nullptr, nullptr, 3 * group.num_faces);
    } else {
        draw_faces(nullptr, group.num_faces);
    }
    if (group.spec)
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &black.r);
}

}  // namespace

Model::~Model()
{
    delete_buffers(groups);
}

void Model::load(const char* path)
{
    ModelFile file = read_model(path);
    delete_buffers(groups);
    groups.clear();
    this->path = path;
    // textures in the order the libraries name them; each group's triangles
    // are freed as soon as GL holds their copy
    for (ModelGroup& file_group : file.groups) {
        groups.emplace(file_group.material.name, make_group(file_group));
        std::vector<Face>().swap(file_group.faces);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    printf("loaded %s\n", path);
    printf("  %d groups\n", int(groups.size()));
    for (const auto& entry : groups)
        if (!entry.second.lights.empty())
            printf("  %s: %d lights, %.2f\n", entry.first.c_str(), int(entry.second.lights.size()),
                   entry.second.intensity);
}

Group& Model::find_material(const std::string& name)
{
    auto found = groups.find(name);
    if (found == groups.end())
        throw std::runtime_error(path + ": no material " + name);
    return found->second;
}

void Model::draw() const
{
    // Nothing draws it, so it is only checked: a missing "noise.jpg" fails at
    // the first model drawn rather than never.
    static bool noise_checked = false;
    if (!noise_checked) {
        check_texture("noise.jpg");
        noise_checked = true;
    }
    ViewSides sides = current_view_sides();
    for (const auto& entry : groups)
        if (entry.second.num_faces > 0 && !outside_view(sides, entry.second.low, entry.second.high))
            draw_group(entry.second);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Model::set_lights(bool specular_only) const
{
    for (const auto& entry : groups)
        for (const Light& light : entry.second.lights)
            set_light(light.pos, light.col, specular_only);
}

void Model::set_alpha(float a)
{
    for (auto& entry : groups)
        entry.second.col.a = a;
}
