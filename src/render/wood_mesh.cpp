// wood_mesh.cpp: the turned piece as an indexed mesh, its vertices in GL buffers
#include "render/wood_mesh.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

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

// the 6 indices of segment l of the band between the rings starting at vertices va and vb
GLushort* write_quad(GLushort va, GLushort vb, int l, GLushort* out)
{
    out[0] = GLushort(va + l);
    out[1] = out[3] = GLushort(va + l + 1);
    out[2] = out[5] = GLushort(vb + l);
    out[4] = GLushort(vb + l + 1);
    return out + 6;
}

// the 192 indices of the band between the rings starting at vertices va and vb
void write_band(GLushort va, GLushort vb, GLushort* out)
{
    for (int l = 0; l < SEGMENTS; l++)
        out = write_quad(va, vb, l, out);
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

// the rings of the longest piece and its two cap centres
const size_t MOST_WOOD_VERTICES = size_t(PROFILE_LENGTH) * WOOD_RING_VERTICES + 2;

GLushort ring_start(int x)
{
    return GLushort(x * WOOD_RING_VERTICES);
}

bool same_sample(float a, float b)
{
    return memcmp(&a, &b, sizeof(float)) == 0;
}

// A triangle is left out only when it is turned away from the eye by more
// than this share of the sizes its facing test is made of, about a degree:
// GL decides on window positions snapped to its sub-pixel grid, which can
// turn a far, pixel-sized triangle seen nearly edge-on by a fraction of a
// degree, while a segment is 11 degrees wide.
const double FACING_TOLERANCE = 0.02;

// Each segment's quad of a band lies in a plane through the segment's middle
// direction (c, s) at half_cos times the band's radius: the angles of the
// ring's vertices, as the segment table rounds them, halved. Rounding leaves
// the halves a hair apart; least_half_cos and most_half_cos bound them.
struct SegmentPlanes {
    double c[SEGMENTS], s[SEGMENTS], half_cos[SEGMENTS];
    double least_half_cos = 1, most_half_cos = 0;
    SegmentPlanes()
    {
        for (int l = 0; l < SEGMENTS; l++) {
            double a = std::atan2(double(segments.at[l].s), double(segments.at[l].c));
            double b = std::atan2(double(segments.at[l + 1].s), double(segments.at[l + 1].c));
            if (b <= a)
                b += 2 * M_PI;
            c[l] = std::cos((a + b) / 2);
            s[l] = std::sin((a + b) / 2);
            half_cos[l] = std::cos((b - a) / 2);
            least_half_cos = std::min(least_half_cos, half_cos[l]);
            most_half_cos = std::max(most_half_cos, half_cos[l]);
        }
    }
};

const SegmentPlanes planes;

// How far the eye stands towards each segment's middle, across the axis: a
// cosine of the angle between them, so the k segments it stands furthest
// towards lie side by side round the ring, from arc_first[k] on.
struct EyeAround {
    double rho;  // the eye's distance from the axis
    double toward[SEGMENTS];
    double sorted[SEGMENTS];      // toward, largest first
    int arc_first[SEGMENTS + 1];  // -1 where rounding broke the arc
};

void look_around(const vec3& eye, EyeAround* around)
{
    around->rho = std::hypot(double(eye.y), double(eye.z));
    int order[SEGMENTS];
    for (int l = 0; l < SEGMENTS; l++) {
        around->toward[l] = planes.c[l] * eye.y + planes.s[l] * eye.z;
        order[l] = l;
    }
    // ties in segment order; std::sort, as std::stable_sort would take memory
    // from the heap in every frame
    std::sort(order, order + SEGMENTS, [around](int a, int b) {
        return around->toward[a] > around->toward[b] || (around->toward[a] == around->toward[b] && a < b);
    });
    // each segment added to the arc joins it at one of its two ends
    around->arc_first[0] = 0;
    int first = order[0];
    for (int k = 1; k <= SEGMENTS; k++) {
        int added = order[k - 1];
        around->sorted[k - 1] = around->toward[added];
        if (k > 1 && first >= 0 && added == (first + SEGMENTS - 1) % SEGMENTS)
            first = added;
        else if (k > 1 && first >= 0 && added != (first + k - 1) % SEGMENTS)
            first = -1;
        around->arc_first[k] = first;
    }
}

// the quads of segments first to end - 1 of the band between the rings at va and vb
GLushort* write_quads(GLushort va, GLushort vb, int first, int end, GLushort* out)
{
    for (int l = first; l < end; l++)
        out = write_quad(va, vb, l, out);
    return out;
}

// The triangles of the band from sample a to b that may face eye. Segment
// l's quad lies in a plane with the normal (-half_cos dr, dx c, dx s), for
// the band's rise dr over its length dx; its first triangle turns that way
// times the sign of the radius at a, its second times the sign at b (a
// radius below 0 mirrors the ring through the axis), and each faces the eye
// while the eye stands on its side of the plane. With both radii at least 0
// a quad faces the eye while the eye stands far enough towards its middle:
// the quads kept are then one arc, found by counting, not by testing each.
GLushort* write_facing_triangles(const WoodMirror& m, int a, int b, const vec3& eye, const EyeAround& around,
                                 GLushort* out)
{
    double xa = float(a * 0.1), dx = double(float(b * 0.1)) - xa;
    double ra = m.profile[a] * WOOD_SCALE, rb = m.profile[b] * WOOD_SCALE, dr = rb - ra;
    double behind = dx * ra + dr * (eye.x - xa);
    double tolerance = FACING_TOLERANCE * (dx * around.rho + std::fabs(behind));
    GLushort va = ring_start(a), vb = ring_start(b);
    if (ra >= 0 && rb >= 0) {
        // dx toward - half_cos behind > -tolerance for every half_cos there is
        double half_cos = behind >= 0 ? planes.least_half_cos : planes.most_half_cos;
        double least = (half_cos * behind - tolerance) / dx;
        int k = int(std::lower_bound(around.sorted, around.sorted + SEGMENTS, least, std::greater<double>()) -
                    around.sorted);
        int first = around.arc_first[k];
        if (first >= 0) {
            int end = first + k;
            out = write_quads(va, vb, 0, std::max(end - SEGMENTS, 0), out);
            return write_quads(va, vb, first, std::min(end, SEGMENTS), out);
        }
    }
    double sign_a = ra < 0 ? -1 : 1, sign_b = rb < 0 ? -1 : 1;
    for (int l = 0; l < SEGMENTS; l++) {
        double in_front = dx * around.toward[l] - planes.half_cos[l] * behind;
        GLushort quad[6];
        write_quad(va, vb, l, quad);
        if (sign_a * in_front > -tolerance)
            out = std::copy(quad, quad + 3, out);
        if (sign_b * in_front > -tolerance)
            out = std::copy(quad + 3, quad + 6, out);
    }
    return out;
}

// One GL buffer holding a mirror's vertices, and what of them it still
// lacks: the rings and cap centres its updates rewrote since this buffer
// was last brought up to date.
struct WoodCopy {
    GLuint vertices = 0;
    bool ring_missing[PROFILE_LENGTH] = {};
    int first_missing_ring = PROFILE_LENGTH, end_missing_ring = 0;
    bool centres_missing = false;

    WoodCopy() = default;
    WoodCopy(const WoodCopy&) = delete;
    WoodCopy& operator=(const WoodCopy&) = delete;
    ~WoodCopy()
    {
        if (vertices != 0)
            glDeleteBuffers(1, &vertices);
    }

    // the mirror's last update is missing here too
    void note(const WoodMirror& m)
    {
        if (m.rewrote_centres) {
            // a new length rewrote everything: what was missing before is gone
            std::fill(ring_missing, ring_missing + PROFILE_LENGTH, false);
            first_missing_ring = PROFILE_LENGTH;
            end_missing_ring = 0;
        }
        for (GLushort x : m.rewritten_rings)
            ring_missing[x] = true;
        if (!m.rewritten_rings.empty()) {
            first_missing_ring = std::min(first_missing_ring, int(m.rewritten_rings.front()));
            end_missing_ring = std::max(end_missing_ring, m.rewritten_rings.back() + 1);
        }
        centres_missing |= m.rewrote_centres;
    }

    // a buffer with room for the longest piece
    void make_room()
    {
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(MOST_WOOD_VERTICES * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    }

    // Hands GL what it lacks of m, in runs of neighbouring rings.
    void upload(const WoodMirror& m)
    {
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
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
                            &m.vertices[ring_start(x)]);
            x = run;
        }
        first_missing_ring = PROFILE_LENGTH;
        end_missing_ring = 0;
        if (centres_missing) {
            size_t at = size_t(m.length) * WOOD_RING_VERTICES;
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at * sizeof(Vertex)), GLsizeiptr(2 * sizeof(Vertex)),
                            &m.vertices[at]);
            centres_missing = false;
        }
    }
};

// The meshes of the last few profiles drawn, each in two GL buffers: an
// update writes the one the last draw did not use, so the GPU never has to
// finish with a buffer before it is written. The turning piece is updated
// only where it is being cut, and the two halves of a broken piece or the row
// of shapes on the mission screen each keep their own.
struct WoodBuffers {
    WoodMirror mirror;
    WoodCopy copies[2];
    int drawn = 0;      // the copy drawn last
    unsigned used = 0;  // the draw that last used it

    void make_room()
    {
        mirror.vertices.reserve(MOST_WOOD_VERTICES);
        for (WoodCopy& copy : copies)
            copy.make_room();
    }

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
    // every slot takes room for the longest piece at the first draw, so that
    // the game's memory does not creep up as pieces of other lengths come
    if (draws++ == 0)
        for (WoodBuffers& slot : slots)
            slot.make_room();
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

// The eye in the current model's coordinates, when GL culls the back faces
// of what is drawn after this, as seen from a point: a perspective projection
// and a model-view matrix that keeps points finite and mirrors nothing.
bool eye_for_culling(vec3* eye)
{
    GLint cull = 0, front = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glGetIntegerv(GL_FRONT_FACE, &front);
    if (!glIsEnabled(GL_CULL_FACE) || cull != GL_BACK || front != GL_CCW)
        return false;
    GLfloat p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    if (p[3] != 0 || p[7] != 0 || p[11] != -1 || p[15] != 0 || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1)
        return false;
    // the point the model-view matrix takes to the origin, -R^-1 t, by cofactors
    double r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[i][j] = m[j * 4 + i];
    double cof[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            cof[i][j] = r[(j + 1) % 3][(i + 1) % 3] * r[(j + 2) % 3][(i + 2) % 3] -
                        r[(j + 1) % 3][(i + 2) % 3] * r[(j + 2) % 3][(i + 1) % 3];
    // a mirroring matrix turns GL's idea of the front round: nothing is left out then
    double det = r[0][0] * cof[0][0] + r[0][1] * cof[1][0] + r[0][2] * cof[2][0];
    if (!(det > 1e-12))
        return false;
    double e[3];
    for (int i = 0; i < 3; i++)
        e[i] = -(cof[i][0] * m[12] + cof[i][1] * m[13] + cof[i][2] * m[14]) / det;
    *eye = vec3(float(e[0]), float(e[1]), float(e[2]));
    return true;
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
    m.rewritten_rings.clear();
    m.rewrote_centres = m.length != length;
    int first = 0, end = length;  // the samples that changed
    if (m.rewrote_centres) {
        m.length = length;
        std::fill(m.ring_built, m.ring_built + PROFILE_LENGTH, false);
        int n = length - 1;
        size_t left = size_t(length) * WOOD_RING_VERTICES;
        m.vertices.resize(left + 2);
        m.vertices[left] = cap_centre(0, -1);
        m.vertices[left + 1] = cap_centre(float(n * 0.1), 1);
    } else {
        while (first < length && same_sample(profile[first], m.profile[first]))
            first++;
        if (first == length)
            return;
        while (same_sample(profile[end - 1], m.profile[end - 1]))
            end--;
        // a ring's normal reads the samples on either side of it
        std::fill(m.ring_built + std::max(first - 1, 0), m.ring_built + std::min(end + 1, length), false);
    }
    std::copy(profile + first, profile + end, m.profile + first);

    m.joints.assign(1, 0);
    JointList out{&m.joints};
    build_side(out, m.profile, length);
    for (GLushort x : m.joints) {
        if (m.ring_built[x])
            continue;
        for (int l = 0; l <= SEGMENTS; l++)
            m.vertices[ring_start(x) + l] = wood_vertex(m.profile, length, x, l);
        m.ring_built[x] = true;
        m.rewritten_rings.push_back(x);
    }
}

size_t wood_indices(const WoodMirror& m, const vec3* eye, std::vector<GLushort>* out)
{
    assert(m.length > 0);
    int n = m.length - 1;
    size_t bands = m.joints.size() - 1;
    size_t most = WOOD_CAP_INDICES + bands * WOOD_BAND_INDICES;
    if (out->size() < most)
        out->resize(most);
    GLushort* at = out->data();
    GLushort left = GLushort(m.length * WOOD_RING_VERTICES);
    write_caps(ring_start(0), ring_start(n), left, GLushort(left + 1), at);
    if (eye == nullptr) {
        for (size_t b = 0; b < bands; b++)
            write_band(ring_start(m.joints[b]), ring_start(m.joints[b + 1]),
                       at + WOOD_CAP_INDICES + b * WOOD_BAND_INDICES);
        return most;
    }
    // the caps lie in the planes x = 0, facing -x, and x = n * 0.1, facing +x
    // (whatever the sign of their radius); each segment has a triangle of the
    // left cap, then one of the right
    double cap_tolerance = FACING_TOLERANCE * (1 + std::fabs(eye->x) + n * 0.1);
    bool faces[2] = {eye->x < cap_tolerance, eye->x > float(n * 0.1) - cap_tolerance};
    GLushort* kept = at;
    for (int i = 0; i < WOOD_CAP_INDICES; i += 3)
        if (faces[i / 3 % 2])
            kept = std::copy(at + i, at + i + 3, kept);
    EyeAround around;
    look_around(*eye, &around);
    for (size_t b = 0; b < bands; b++)
        kept = write_facing_triangles(m, m.joints[b], m.joints[b + 1], *eye, around, kept);
    return size_t(kept - at);
}

void draw_wood(const float* profile, int length)
{
    static GLuint texture = INVALID_TEXTURE;
    static std::vector<GLushort> indices;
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
    vec3 eye;
    size_t count = wood_indices(slot.mirror, eye_for_culling(&eye) ? &eye : nullptr, &indices);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &white.r);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, copy.vertices);
    draw_indexed_triangles(nullptr, indices.data(), int(count));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopMatrix();
}
