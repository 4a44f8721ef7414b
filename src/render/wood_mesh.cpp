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

// the 192 indices of the band between the rings starting at vertices va and vb
void write_band(GLushort va, GLushort vb, GLushort* out)
{
    for (int l = 0; l < SEGMENTS; l++) {
        const GLushort t[6] = {GLushort(va + l),     GLushort(va + l + 1), GLushort(vb + l),
                               GLushort(va + l + 1), GLushort(vb + l + 1), GLushort(vb + l)};
        out = std::copy(t, t + 6, out);
    }
}

// the caps, drawn first: per segment a triangle of the left cap around the
// vertex left, then one of the right around right
void write_caps(GLushort first, GLushort last, GLushort left, GLushort right, GLushort* out)
{
    for (int l = 0; l < SEGMENTS; l++) {
        const GLushort t[6] = {GLushort(first + l + 1), GLushort(first + l), left,
                               GLushort(last + l),      GLushort(last + l + 1), right};
        out = std::copy(t, t + 6, out);
    }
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

    void band(int a, int b)
    {
        GLushort va = ring(a), vb = ring(b);
        size_t at = m_mesh->indices.size();
        m_mesh->indices.resize(at + WOOD_BAND_INDICES);
        write_band(va, vb, &m_mesh->indices[at]);
    }

private:
    static constexpr GLushort NO_RING = 0xffff;
    const float* m_profile;
    int m_length;
    WoodMesh* m_mesh;
    GLushort m_ring[PROFILE_LENGTH];
};

const double BAND_SLOPE_CHANGE = 0.001;  // slope drift that starts a new band

// Hands the side's bands, in drawing order, to out.band(a, b): from sample a
// to sample b, each starting where the one before it ended.
template <typename Out>
void build_side(Out& out, const float* profile, int length)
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
            out.band(f, k - 1);
        out.band(k - 1, k);
        prev = g;
        f = k;
    }
    if (f < length - 1)
        out.band(f, length - 1);
}

// collects the samples where the bands end
struct JointList {
    std::vector<GLushort>* joints;
    void band(int, int b) { joints->push_back(GLushort(b)); }
};

GLushort ring_start(int x)
{
    return GLushort(x * WOOD_RING_VERTICES);
}

bool same_sample(float a, float b)
{
    return memcmp(&a, &b, sizeof(float)) == 0;
}

// One pair of GL buffers holding a mirror's mesh, and what of the mirror
// they still lack: the rings, cap centres and indices its updates rewrote
// since this pair was last brought up to date.
struct WoodCopy {
    GLuint vertices = 0;
    GLuint indices = 0;
    size_t vertex_bytes = 0;  // storage the buffers hold
    size_t index_bytes = 0;
    bool ring_missing[PROFILE_LENGTH] = {};
    int first_missing_ring = PROFILE_LENGTH, end_missing_ring = 0;
    bool centres_missing = false;
    size_t first_missing_index = 0, end_missing_index = 0;

    WoodCopy() = default;
    WoodCopy(const WoodCopy&) = delete;
    WoodCopy& operator=(const WoodCopy&) = delete;
    ~WoodCopy()
    {
        if (vertices != 0) {
            glDeleteBuffers(1, &vertices);
            glDeleteBuffers(1, &indices);
        }
    }

    // the mirror's last update is missing here too
    void note(const WoodMirror& m)
    {
        if (m.rewrote_centres) {
            // a new length rewrote everything: what was missing before is gone
            std::fill(ring_missing, ring_missing + PROFILE_LENGTH, false);
            first_missing_ring = PROFILE_LENGTH;
            end_missing_ring = 0;
            first_missing_index = end_missing_index = 0;
        }
        for (GLushort x : m.rewritten_rings)
            ring_missing[x] = true;
        if (!m.rewritten_rings.empty()) {
            first_missing_ring = std::min(first_missing_ring, int(m.rewritten_rings.front()));
            end_missing_ring = std::max(end_missing_ring, m.rewritten_rings.back() + 1);
        }
        centres_missing |= m.rewrote_centres;
        if (m.first_index < m.end_index) {
            if (first_missing_index >= end_missing_index)
                first_missing_index = m.first_index;
            first_missing_index = std::min(first_missing_index, m.first_index);
            end_missing_index = std::max(end_missing_index, m.end_index);
        }
    }

    // Hands GL what it lacks of m, in runs of neighbouring rings. Storage is
    // made anew only when a piece of another length needs more: the rings
    // then all come again, as a length change rewrites every one.
    void upload(const WoodMirror& m)
    {
        if (vertices == 0) {
            glGenBuffers(1, &vertices);
            glGenBuffers(1, &indices);
        }
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        size_t need = m.mesh.vertices.size() * sizeof(Vertex);
        if (need > vertex_bytes) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(need), nullptr, GL_DYNAMIC_DRAW);
            vertex_bytes = need;
        }
        const size_t ring_bytes = WOOD_RING_VERTICES * sizeof(Vertex);
        for (int x = first_missing_ring; x < end_missing_ring;) {
            if (!ring_missing[x]) {
                x++;
                continue;
            }
            int run = x;
            while (run < end_missing_ring && ring_missing[run])
                ring_missing[run++] = false;
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(x * ring_bytes), GLsizeiptr((run - x) * ring_bytes),
                            &m.mesh.vertices[ring_start(x)]);
            x = run;
        }
        first_missing_ring = PROFILE_LENGTH;
        end_missing_ring = 0;
        if (centres_missing) {
            size_t at = size_t(m.length) * WOOD_RING_VERTICES;
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at * sizeof(Vertex)), GLsizeiptr(2 * sizeof(Vertex)),
                            &m.mesh.vertices[at]);
            centres_missing = false;
        }

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        size_t count = m.mesh.indices.size();
        if (count * sizeof(GLushort) > index_bytes) {
            // room for the most bands a piece of this length can have
            size_t most = WOOD_CAP_INDICES + size_t(std::max(m.length - 1, 0)) * WOOD_BAND_INDICES;
            index_bytes = std::max(count, std::min(2 * index_bytes / sizeof(GLushort), most)) * sizeof(GLushort);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_bytes), nullptr, GL_DYNAMIC_DRAW);
            first_missing_index = 0;
            end_missing_index = count;
        }
        end_missing_index = std::min(end_missing_index, count);
        if (first_missing_index < end_missing_index)
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(first_missing_index * sizeof(GLushort)),
                            GLsizeiptr((end_missing_index - first_missing_index) * sizeof(GLushort)),
                            &m.mesh.indices[first_missing_index]);
        first_missing_index = end_missing_index = 0;
    }
};

// The meshes of the last few profiles drawn, each in two pairs of GL buffers:
// an update writes the pair the last draw did not use, so the GPU never has to
// finish with a buffer before it is written. The turning piece is updated only
// where it is being cut, and the two halves of a broken piece or the row of
// shapes on the mission screen each keep their own.
struct WoodBuffers {
    WoodMirror mirror;
    WoodCopy copies[2];
    int drawn = 0;      // the copy drawn last
    unsigned used = 0;  // the draw that last used it

    bool holds(const float* p, int n) const
    {
        return mirror.length == n && memcmp(mirror.profile, p, n * sizeof(float)) == 0;
    }

    // samples from the first to the last that differ from p; -1 for another length
    int changed_span(const float* p, int n) const
    {
        if (mirror.length != n)
            return -1;
        int first = 0, last = n - 1;
        while (first < n && same_sample(p[first], mirror.profile[first]))
            first++;
        while (last > first && same_sample(p[last], mirror.profile[last]))
            last--;
        return last - first + 1;
    }

    void update(const float* p, int n)
    {
        update_wood_mirror(p, n, &mirror);
        for (WoodCopy& copy : copies)
            copy.note(mirror);
        drawn = 1 - drawn;
        copies[drawn].upload(mirror);
    }
};

// more than the pieces any screen draws in one frame (five target shapes)
const int WOOD_MESHES = 8;
// a mesh changed in no more than this share of its samples is updated, not rebuilt
const int NEAR_SHARE = 4;

unsigned profile_hash(const float* p, int n)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < n; i++) {
        unsigned bits;
        memcpy(&bits, &p[i], sizeof bits);
        h = (h ^ bits) * 16777619u;
    }
    return h ^ unsigned(n);
}

// The buffers holding the mesh of profile. Failing that, the mesh nearest to
// it is updated, as the turning piece is from frame to frame while it is
// cut; but a profile drawn again since the last few misses (a row of shapes
// drawn each frame from one array) takes the least recently used slot, so
// that the shapes do not keep taking one another's.
const WoodBuffers& wood_buffers(const float* profile, int length)
{
    static WoodBuffers slots[WOOD_MESHES];
    static unsigned missed[WOOD_MESHES];
    static int next_miss = 0;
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
    unsigned hash = profile_hash(profile, length);
    bool again = std::find(missed, missed + WOOD_MESHES, hash) != missed + WOOD_MESHES;
    missed[next_miss] = hash;
    next_miss = (next_miss + 1) % WOOD_MESHES;

    WoodBuffers* chosen = oldest;
    int nearest = length / NEAR_SHARE + 1;
    for (WoodBuffers& slot : slots) {
        int span = again ? -1 : slot.changed_span(profile, length);
        if (span >= 0 && span < nearest) {
            nearest = span;
            chosen = &slot;
        }
    }
    chosen->update(profile, length);
    chosen->used = draws;
    return *chosen;
}

}  // namespace

void build_wood_mesh(const float* profile, int length, WoodMesh* mesh)
{
    // a ring per sample at most: more samples would not fit the index type
    assert(length > 0 && length <= PROFILE_LENGTH);
    MeshBuilder builder(profile, length, mesh);
    int n = length - 1;
    GLushort first = builder.ring(0), last = builder.ring(n);
    GLushort left = builder.vertex(cap_centre(0, -1));
    GLushort right = builder.vertex(cap_centre(float(n * 0.1), 1));
    mesh->indices.resize(WOOD_CAP_INDICES);
    write_caps(first, last, left, right, mesh->indices.data());
    build_side(builder, profile, length);
}

void update_wood_mirror(const float* profile, int length, WoodMirror* mirror)
{
    assert(length > 0 && length <= PROFILE_LENGTH);
    WoodMirror& m = *mirror;
    std::vector<GLushort>& indices = m.mesh.indices;
    m.rewritten_rings.clear();
    m.rewrote_centres = m.length != length;
    int first = 0, end = length;  // the samples that changed
    if (m.rewrote_centres) {
        m.length = length;
        m.joints.clear();
        std::fill(m.ring_built, m.ring_built + PROFILE_LENGTH, false);
        int n = length - 1;
        GLushort left = GLushort(length * WOOD_RING_VERTICES);
        m.mesh.vertices.resize(size_t(left) + 2);
        m.mesh.vertices[left] = cap_centre(0, -1);
        m.mesh.vertices[left + 1] = cap_centre(float(n * 0.1), 1);
        indices.resize(WOOD_CAP_INDICES);
        write_caps(ring_start(0), ring_start(n), left, GLushort(left + 1), indices.data());
    } else {
        while (first < length && same_sample(profile[first], m.profile[first]))
            first++;
        if (first == length) {
            m.first_index = m.end_index = 0;
            return;
        }
        while (same_sample(profile[end - 1], m.profile[end - 1]))
            end--;
        // a ring's normal reads the samples on either side of it
        std::fill(m.ring_built + std::max(first - 1, 0), m.ring_built + std::min(end + 1, length), false);
    }
    std::copy(profile + first, profile + end, m.profile + first);

    static std::vector<GLushort> joints;
    joints.assign(1, 0);
    JointList out{&joints};
    build_side(out, m.profile, length);

    // the bands at either end whose joints are as they were keep their indices
    const std::vector<GLushort>& was = m.joints;
    size_t limit = std::min(was.size(), joints.size());
    size_t same_start = 0, same_end = 0;
    while (same_start < limit && was[same_start] == joints[same_start])
        same_start++;
    while (same_end < limit - same_start && was[was.size() - 1 - same_end] == joints[joints.size() - 1 - same_end])
        same_end++;
    size_t bands = joints.size() - 1;
    size_t kept_end = same_end > 0 ? same_end - 1 : 0;
    size_t first_band = same_start > 0 ? same_start - 1 : 0;
    size_t end_band = bands - kept_end;
    size_t old_size = indices.size();
    size_t size = WOOD_CAP_INDICES + bands * WOOD_BAND_INDICES;
    if (size != old_size) {
        // the bands after the change move to their new place, as they are
        size_t moved = kept_end * WOOD_BAND_INDICES;
        if (size > old_size)
            indices.resize(size);
        memmove(indices.data() + size - moved, indices.data() + old_size - moved, moved * sizeof(GLushort));
        indices.resize(size);
    }
    for (size_t b = first_band; b < end_band; b++)
        write_band(ring_start(joints[b]), ring_start(joints[b + 1]),
                   &indices[WOOD_CAP_INDICES + b * WOOD_BAND_INDICES]);
    m.first_index = m.rewrote_centres ? 0 : WOOD_CAP_INDICES + first_band * WOOD_BAND_INDICES;
    m.end_index = size != old_size ? size : WOOD_CAP_INDICES + end_band * WOOD_BAND_INDICES;

    for (GLushort x : joints) {
        if (m.ring_built[x])
            continue;
        for (int l = 0; l <= SEGMENTS; l++)
            m.mesh.vertices[ring_start(x) + l] = wood_vertex(m.profile, length, x, l);
        m.ring_built[x] = true;
        m.rewritten_rings.push_back(x);
    }
    m.joints.swap(joints);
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
    const WoodBuffers& slot = wood_buffers(profile, length);
    const WoodCopy& copy = slot.copies[slot.drawn];

    GLState state;
    state.enable(GL_TEXTURE_2D);
    state.enable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(float(-length * 0.05), 0, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, copy.vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.indices);
    draw_indexed_triangles(nullptr, nullptr, int(slot.mirror.mesh.indices.size()));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPopMatrix();
}
