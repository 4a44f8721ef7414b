// wood_mesh.cpp: the turned piece as an indexed mesh in GL buffers
#include "render/wood_mesh.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int SEGMENTS = 32;  // around the axis

struct Segment {
    float c, s;  // cosine and sine of the segment's angle
};

// Segment l lies at l * pi / 16, rounded to float before its cosine and sine
// are taken in single precision; computed once, not per vertex.
struct SegmentTable {
    Segment at[SEGMENTS + 1];
    SegmentTable()
    {
        for (int l = 0; l <= SEGMENTS; l++) {
            float theta = float((2 * l) * 0.09817477042468103);
            at[l].c = std::cos(theta);
            at[l].s = std::sin(theta);
        }
    }
};

const SegmentTable segments;

Vertex wood_vertex(const float* profile, int length, int x, int l)
{
    assert(x >= 0 && x < length);
    int hi = std::min(x + 1, length - 1);
    int lo = std::max(x - 1, 0);
    float c = segments.at[l].c, s = segments.at[l].s;
    float radius = profile[x] * WOOD_SCALE;
    Vertex v;
    v.pos = vec3(float(x * 0.1), c * radius, s * radius);
    v.normal = vec3((profile[lo] - profile[hi]) * WOOD_SCALE, (hi - lo) * c, (hi - lo) * s);
    // projected along the axis: every slice shows the same ring of the picture
    v.texcoord = vec2(float(v.pos.y * 0.1), float(v.pos.z * 0.1));
    return v;
}

Vertex cap_centre(float x, float normal_x)
{
    Vertex v;
    v.pos = vec3(x, 0, 0);
    v.normal = vec3(normal_x, 0, 0);
    return v;
}

// Builds a mesh in which each sample's ring of vertices is stored once and
// every band and cap refers to it by index.
class MeshBuilder {
public:
    MeshBuilder(const float* profile, int length, WoodMesh* mesh)
        : m_profile(profile), m_length(length), m_mesh(mesh)
    {
        std::fill(m_ring, m_ring + PROFILE_LENGTH, NO_RING);
        mesh->vertices.clear();
        mesh->indices.clear();
    }

    GLushort vertex(const Vertex& v)
    {
        m_mesh->vertices.push_back(v);
        return GLushort(m_mesh->vertices.size() - 1);
    }

    // the first of the 33 vertices of sample x, segments 0 to 32
    GLushort ring(int x)
    {
        if (m_ring[x] == NO_RING) {
            m_ring[x] = GLushort(m_mesh->vertices.size());
            for (int l = 0; l <= SEGMENTS; l++)
                m_mesh->vertices.push_back(wood_vertex(m_profile, m_length, x, l));
        }
        return m_ring[x];
    }

    void triangle(GLushort a, GLushort b, GLushort c)
    {
        m_mesh->indices.push_back(a);
        m_mesh->indices.push_back(b);
        m_mesh->indices.push_back(c);
    }

    void band(int a, int b)
    {
        GLushort va = ring(a), vb = ring(b);
        for (int l = 0; l < SEGMENTS; l++) {
            triangle(GLushort(va + l), GLushort(va + l + 1), GLushort(vb + l));
            triangle(GLushort(va + l + 1), GLushort(vb + l + 1), GLushort(vb + l));
        }
    }

private:
    static constexpr GLushort NO_RING = 0xffff;
    const float* m_profile;
    int m_length;
    WoodMesh* m_mesh;
    GLushort m_ring[PROFILE_LENGTH];
};

// the caps, drawn first: per segment a triangle of the left cap, then one of the right
void build_caps(MeshBuilder& mesh, int length)
{
    int n = length - 1;
    GLushort first = mesh.ring(0), last = mesh.ring(n);
    GLushort left = mesh.vertex(cap_centre(0, -1));
    GLushort right = mesh.vertex(cap_centre(float(n * 0.1), 1));
    for (int l = 0; l < SEGMENTS; l++) {
        mesh.triangle(GLushort(first + l + 1), GLushort(first + l), left);
        mesh.triangle(GLushort(last + l), GLushort(last + l + 1), right);
    }
}

const double BAND_SLOPE_CHANGE = 0.001;  // slope drift that starts a new band

void build_side(MeshBuilder& mesh, const float* profile, int length)
{
    float prev = wood_derivate(profile, length, 0);
    int f = 0;
    for (int k = 1; k < length; k++) {
        float g = wood_derivate(profile, length, k);
        // compared with the slope where the run began, so a slow curve
        // still starts a new band once it has drifted far enough
        if (std::fabs(prev - g) <= BAND_SLOPE_CHANGE)
            continue;
        if (f < k - 1)
            mesh.band(f, k - 1);
        mesh.band(k - 1, k);
        prev = g;
        f = k;
    }
    if (f < length - 1)
        mesh.band(f, length - 1);
}

// The meshes of the last few profiles drawn, in GL buffers: the turning piece
// is rebuilt only while it is being cut, and the two halves of a broken piece
// or the row of shapes on the mission screen each keep their own.
struct WoodBuffers {
    GLuint vertices = 0;
    GLuint indices = 0;
    size_t vertex_bytes = 0;  // storage the buffers hold, the largest mesh so far
    size_t index_bytes = 0;
    int count = 0;   // indices
    int length = 0;  // samples of profile; 0 while the slot is free
    float profile[PROFILE_LENGTH];
    unsigned used = 0;  // the draw that last used it

    WoodBuffers() = default;
    WoodBuffers(const WoodBuffers&) = delete;
    WoodBuffers& operator=(const WoodBuffers&) = delete;
    ~WoodBuffers()
    {
        if (vertices != 0) {
            glDeleteBuffers(1, &vertices);
            glDeleteBuffers(1, &indices);
        }
    }

    bool holds(const float* p, int n) const
    {
        return length == n && memcmp(profile, p, n * sizeof(float)) == 0;
    }

    // Storage only grows and is otherwise written over: new storage on every
    // frame that cuts would have the renderer free and allocate a buffer of
    // up to half a megabyte each time.
    static void upload(GLenum target, GLuint buffer, size_t* capacity, const void* data, size_t bytes)
    {
        glBindBuffer(target, buffer);
        if (bytes > *capacity) {
            glBufferData(target, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
            *capacity = bytes;
        } else {
            glBufferSubData(target, 0, GLsizeiptr(bytes), data);
        }
    }

    void fill(const float* p, int n)
    {
        // one scratch mesh for every rebuild: it grows to the worst case once
        static WoodMesh mesh;
        build_wood_mesh(p, n, &mesh);
        if (vertices == 0) {
            glGenBuffers(1, &vertices);
            glGenBuffers(1, &indices);
        }
        upload(GL_ARRAY_BUFFER, vertices, &vertex_bytes, mesh.vertices.data(),
               mesh.vertices.size() * sizeof(Vertex));
        upload(GL_ELEMENT_ARRAY_BUFFER, indices, &index_bytes, mesh.indices.data(),
               mesh.indices.size() * sizeof(GLushort));
        count = int(mesh.indices.size());
        length = n;
        std::copy(p, p + n, profile);
    }
};

// more than the pieces any screen draws in one frame (five target shapes)
const int WOOD_MESHES = 8;

// the buffers holding the mesh of profile, rebuilt in the least recently used slot if none does
const WoodBuffers& wood_buffers(const float* profile, int length)
{
    static WoodBuffers slots[WOOD_MESHES];
    static unsigned draws = 0;
    draws++;
    WoodBuffers* oldest = &slots[0];
    for (WoodBuffers& slot : slots) {
        if (slot.holds(profile, length)) {
            slot.used = draws;
            return slot;
        }
        if (slot.used < oldest->used)
            oldest = &slot;
    }
    oldest->fill(profile, length);
    oldest->used = draws;
    return *oldest;
}

}  // namespace

void build_wood_mesh(const float* profile, int length, WoodMesh* mesh)
{
    // a ring per sample at most: more samples would not fit the index type
    assert(length > 0 && length <= PROFILE_LENGTH);
    MeshBuilder builder(profile, length, mesh);
    build_caps(builder, length);
    build_side(builder, profile, length);
}

void draw_wood(const float* profile, int length)
{
    static GLuint texture = INVALID_TEXTURE;
    // nothing to draw touches no GL state, not even on the first call
    if (length == 0)
        return;
    assert(length > 0);
    if (texture == INVALID_TEXTURE)
        texture = load_texture("wood.jpg");
    const WoodBuffers& mesh = wood_buffers(profile, length);

    GLState state;
    state.enable(GL_TEXTURE_2D);
    state.enable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(float(-length * 0.05), 0, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    draw_indexed_triangles(nullptr, nullptr, mesh.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPopMatrix();
}
