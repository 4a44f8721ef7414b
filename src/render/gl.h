// gl.h: the graphics layer over fixed-function GL ES 1.1: scoped state, vertex
// records, lights, textures, screen images, text labels and models
#pragma once

#include <GLES/gl.h>
#include <SDL/SDL_ttf.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/model_file.h"
#include "core/utils.h"
#include "platform/picture.h"

// ---- GL state, vertex formats, lights ----

const GLuint INVALID_TEXTURE = GLuint(-1);

const color white(1, 1, 1, 1);
const color black(0, 0, 0, 1);
extern color white_color;

// the one TrueType font of the program ("Vera.ttf", 12 pt); every Text uses it
extern TTF_Font* font;

// Capabilities enabled through this record are disabled again, first enabled
// first, when it goes out of scope (also while an exception passes).
class GLState {
public:
    enum { MAX_STATES = 8 };
    GLState() = default;
    GLState(const GLState&) = delete;
    GLState& operator=(const GLState&) = delete;
    ~GLState();
    void enable(int cap);

private:
    GLenum m_states[MAX_STATES];
    int m_num_states = 0;
};

// the same for client-side vertex arrays
class GLClientState {
public:
    enum { MAX_STATES = 4 };
    GLClientState() = default;
    GLClientState(const GLClientState&) = delete;
    GLClientState& operator=(const GLClientState&) = delete;
    ~GLClientState();
    void enable(int array);

private:
    GLenum m_states[MAX_STATES];
    int m_num_states = 0;
};

// Vertex records are handed to GL with their size as stride: keep them packed.
// Vertex and Face are the model files' records (model_file.h).
struct VertexColor {
    vec3 pos;
    color col;
};

struct VertexTexCoord {
    vec3 pos;
    vec2 texcoord;
};

// Draw len vertices from index 0; GL_TRIANGLES needs a multiple of 3.
void draw_array(GLenum mode, const Vertex* v, int len);
void draw_array(GLenum mode, const VertexColor* v, int len);
void draw_array(GLenum mode, const VertexTexCoord* v, int len);
// positions alone, for what is drawn unlit and untextured
void draw_array(GLenum mode, const vec3* v, int len);
// count triangles; with a buffer bound to GL_ARRAY_BUFFER, faces is an offset into it
void draw_faces(const Face* faces, int count);
// count indices of triangles into Vertex records; with buffers bound to
// GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER both pointers are offsets into them
void draw_indexed_triangles(const Vertex* v, const GLushort* indices, int count);

// A mesh as GL draws it: each vertex stored once, and its triangles as three
// indices each into the vertices.
struct IndexedMesh {
    std::vector<Vertex> vertices;
    std::vector<GLushort> indices;
};

const int MAX_LIGHTS = 8;  // GL's lights, all that set_light hands out

// Hand out the next of GL's eight lights as a point light at pos (world
// coordinates under the current camera); a ninth call per frame is ignored.
void set_light(const vec3& pos, const color& col, bool specular_only);
// switch off the lights handed out since the last call, except GL_LIGHT0
void kill_lights();
// start-up hook: prints its progress line and the shader warning
void init_gl();
// the fixed-function state that holds for the whole run: GL_LIGHT0, normals
// normalised and back-face culling on, no global ambient light, shininess 70
// and a black ambient colour for every material
void set_lighting_defaults();
// Set the allocator, before anything is drawn, so that the memory the
// renderer frees at the end of a frame stays for the next one.
void keep_renderer_memory();

// ---- textures ----

// A mipmapped texture of a picture with power-of-two sides, left bound. The
// first call for a file decodes it; later calls return the same texture, which
// therefore must never be deleted. Prints the loading lines every time.
GLuint load_texture(const char* path);
// Fail as load_texture would for a missing file, a damaged header or a size
// that is not a power of two, printing the same lines; the pixels are not read.
void check_texture(const char* path);

// ---- screen images and text labels (pixel coordinates, see hud_matrix) ----

class Image {
public:
    GLuint m_texture = INVALID_TEXTURE;
    int components = 0;
    int width = 0;   // drawn size; after load, the texture's (power-of-two) size
    int height = 0;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();
    // decode, pad to power-of-two sides in the top-left corner, upload
    void load(const char* path);
    // change the drawn size only
    void scale(float f);
    // top-left corner at the current origin; blended when the picture has alpha
    void draw() const;
};

// What Text::init renders at most; more is cut off, never refused. The font
// library lays each line out on the stack, and a label is one texture.
const size_t MAX_LABEL_LINE = 256;  // bytes of a line; the rest of the line is dropped
const int MAX_LABEL_LINES = 64;     // lines; the lines after them are dropped

class Text {
public:
    GLuint m_texture = INVALID_TEXTURE;
    int width = 0;   // texture size = drawn size, powers of two
    int height = 0;

    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text();
    // Render Latin-1 text, lines separated by "\n", as white glyphs in a dark
    // outline; cut to MAX_LABEL_LINES lines of MAX_LABEL_LINE bytes.
    void init(TTF_Font* font, const std::string& text);
    // top-left corner at the current origin, in the current GL colour
    void draw() const;
};

// ---- models ----

// One material of a model with its triangles in GL buffers: each distinct
// corner once in vbo and three indices a triangle into it in ibo. A group with
// more distinct corners than 16-bit indices can name has no ibo and keeps its
// corners triangle by triangle in vbo. The triangles themselves are not kept
// once GL has them.
struct Group {
    color col = color(1, 1, 1, 1);
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLuint texture = INVALID_TEXTURE;
    int num_faces = 0;
    std::string name;
    float intensity = 0;  // glow; after loading, each light's share
    bool spec = false;
    vec3 center;
    std::list<Light> lights;
    // the box around its corners, in the model's own coordinates: a group
    // whose box lies wholly outside the view is not drawn
    vec3 low, high;
};

class Model {
public:
    std::map<std::string, Group> groups;  // by material name, drawn in name order
    std::string path;                     // the file loaded, for messages

    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model();
    // Replace the contents with an OBJ file, its material libraries and their
    // textures. Throws what read_model and load_texture throw.
    void load(const char* path);
    // The group of that material. Throws runtime_error naming the file when
    // the model has none: the game relies on some names being there.
    Group& find_material(const std::string& name);
    // draw every group with triangles, in name order, leaving out the groups
    // the current projection and modelview matrices show nothing of
    void draw() const;
    // hand the glowing groups' lights to set_light, in group order
    void set_lights(bool specular_only) const;
    // alpha of every group's own colour (lit untextured groups only show it)
    void set_alpha(float a);
};

