// model_file.cpp: the OBJ and MTL readers, the sorting of triangles into
// material groups and the clustering of glowing triangles into lights
#include "core/model_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// weight of each corner in a triangle's centre; the file format's own rounding of 1/3
const float CORNER_WEIGHT = 0.3333f;
const double CENTER_WEIGHT = 0.3333;
// squared world units: a triangle within 1000 units of a light joins it
const float LIGHT_JOIN_RANGE2 = 1000000;
// world units: the side of the cubes lights are looked up by, twice the join range
const double LIGHT_CELL_SIDE = 2000;
// cubes from the origin along an axis; lights farther out share the outermost
const int64_t MAX_CELL = (int64_t(1) << 20) - 2;
// bytes of a material or file name; longer ones are damage, not names
const size_t MAX_NAME = 255;
// bytes read from a file at a time
const size_t READ_STEP = 256 << 10;

// "name:line: what" as the error of a damaged file
[[noreturn]] void damaged(const char* name, int line, const char* what)
{
    throw std::runtime_error(strf("%s:%d: %s", name, line, what));
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Walks a file line by line and each line word by word. A line ends at "\n";
// the file need not end with one, nor hold a terminating zero.
class Scanner {
public:
    Scanner(const char* name, const char* data, size_t size) : m_name(name), m_next(data), m_end(data + size)
    {
    }

    // Move to the next line that is neither empty nor a comment and return its
    // keyword; false at the end of the file.
    bool next_line(std::string_view& keyword)
    {
        while (m_next < m_end) {
            m_line_number++;
            const char* start = m_next;
            const char* newline = static_cast<const char*>(memchr(start, '\n', m_end - start));
            m_line_end = newline ? newline : m_end;
            m_next = newline ? newline + 1 : m_end;
            m_at = start;
            if (start == m_line_end || *start == '#')
                continue;
            keyword = word();
            return true;
        }
        return false;
    }

    // the next whitespace-separated word of the line, empty at its end
    std::string_view word()
    {
        while (m_at < m_line_end && is_blank(*m_at))
            m_at++;
        const char* start = m_at;
        while (m_at < m_line_end && !is_blank(*m_at))
            m_at++;
        return std::string_view(start, m_at - start);
    }

    // a name (one word, further words ignored); what names the keyword's need
    std::string name(const char* what)
    {
        std::string_view w = word();
        if (w.empty())
            fail(what);
        if (w.size() > MAX_NAME)
            fail("name too long");
        return std::string(w);
    }

    float number(const char* missing)
    {
        std::string_view w = word();
        if (w.empty())
            fail(missing);
        float value;
        if (!parse_float(w, value))
            fail("malformed number");
        return value;
    }

    vec3 vector3(const char* missing)
    {
        vec3 v;
        v.x = number(missing);
        v.y = number(missing);
        v.z = number(missing);
        return v;
    }

    [[noreturn]] void fail(const char* what) const { damaged(m_name, m_line_number, what); }
    int line_number() const { return m_line_number; }

private:
    const char* m_name;
    const char* m_next;  // start of the next line
    const char* m_end;
    const char* m_line_end = nullptr;
    const char* m_at = nullptr;  // the rest of the current line
    int m_line_number = 0;

    static bool is_number_char(char c)
    {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    }

    // A decimal number, read as the C library reads it in the "C" locale
    // whatever the player's locale; infinities, NaN and hex are not numbers here.
    static bool parse_float(std::string_view w, float& value)
    {
        const char* first = w.data();
        const char* last = first + w.size();
        for (const char* c = first; c != last; ++c)
            if (!is_number_char(*c))
                return false;
        if (*first == '+')
            first++;
        if (first == last || *first == '+' || (*first == '-' && first != w.data()))
            return false;
        auto result = std::from_chars(first, last, value);
        if (result.ptr != last)
            return false;
        if (result.ec == std::errc())
            return true;
        // Out of range: what is too small for a float is zero to the C
        // library, keeping its sign; what is too large is no number.
        double wide;
        if (std::from_chars(first, last, wide).ec != std::errc() || std::fabs(wide) >= 1)
            return false;
        value = std::copysign(0.0f, float(wide));
        return true;
    }
};

// ---- OBJ ----

// the lists the model file has built up so far, and where faces go
struct ObjLists {
    std::vector<vec3> vertices;
    std::vector<vec2> texcoords;
    std::vector<vec3> normals;
    ObjFile::Use* current = nullptr;
};

// A 1-based index into a list of count entries, up to the next "/" or the end
// of the word; later entries, zero and relative (negative) indices are out of range.
int read_index(Scanner& in, std::string_view& w, size_t count)
{
    size_t i = 0;
    bool negative = i < w.size() && w[i] == '-';
    if (negative)
        i++;
    size_t digits = i;
    long long index = 0;
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; i++)
        index = std::min(index * 10 + (w[i] - '0'), (long long)INT_MAX + 1);
    if (i == digits || (i < w.size() && w[i] != '/'))
        in.fail("malformed face corner");
    w.remove_prefix(i);
    if (negative || index < 1 || index > (long long)count)
        in.fail("face index out of range");
    return int(index);
}

// One corner "p", "p/t", "p//n" or "p/t/n": 1-based into the lists as read so far.
Vertex read_corner(Scanner& in, std::string_view w, const ObjLists& lists)
{
    Vertex corner;
    corner.pos = lists.vertices[read_index(in, w, lists.vertices.size()) - 1];
    if (w.empty())
        return corner;
    w.remove_prefix(1);
    if (w.empty())
        in.fail("malformed face corner");
    if (w[0] != '/')
        corner.texcoord = lists.texcoords[read_index(in, w, lists.texcoords.size()) - 1];
    if (w.empty())
        return corner;
    w.remove_prefix(1);
    corner.normal = lists.normals[read_index(in, w, lists.normals.size()) - 1];
    if (!w.empty())
        in.fail("malformed face corner");
    return corner;
}

// Exactly three corners: larger polygons must come triangulated, and their
// further corners are ignored. Faces before any material are dropped.
void read_face(Scanner& in, ObjLists& lists)
{
    Face face;
    for (Vertex& corner : face.v) {
        std::string_view w = in.word();
        if (w.empty())
            in.fail("face needs three corners");
        corner = read_corner(in, w, lists);
    }
    if (lists.current)
        lists.current->faces.push_back(face);
}

void read_obj_line(Scanner& in, std::string_view keyword, ObjFile& obj, ObjLists& lists)
{
    if (keyword == "v") {
        lists.vertices.push_back(in.vector3("v needs three numbers"));
    } else if (keyword == "vn") {
        lists.normals.push_back(in.vector3("vn needs three numbers"));
    } else if (keyword == "vt") {
        float u = in.number("vt needs two numbers");
        float v = in.number("vt needs two numbers");
        lists.texcoords.push_back(vec2(u, -v));  // the file's v grows upwards, texture rows downwards
    } else if (keyword == "mtllib") {
        // further names on the line are ignored
        obj.libraries.push_back(ObjFile::Library{in.name("mtllib needs a file name"), in.line_number()});
    } else if (keyword == "usemtl") {
        // make_room has entered the name; the first use sets its line
        std::string material = in.name("usemtl needs a material name");
        ObjFile::Use& use = obj.uses[material];
        if (use.line == 0)
            use.line = in.line_number();
        lists.current = &use;
    } else if (keyword == "f") {
        read_face(in, lists);
    }
}

// Give every list its full size at once: grown entry by entry, the triangles
// would be copied and their memory touched twice over. Damage is left for
// the reading pass to report.
void make_room(const char* data, size_t size, ObjFile& obj, ObjLists& lists)
{
    size_t vertices = 0, texcoords = 0, normals = 0;
    std::map<std::string_view, size_t> faces;
    size_t* current_faces = nullptr;
    Scanner in("", data, size);
    std::string_view keyword;
    // only lines with their words count, so that short junk lines cannot
    // reserve many times the file's size
    auto has_words = [&in](int n) {
        while (n > 0 && !in.word().empty())
            n--;
        return n == 0;
    };
    while (in.next_line(keyword)) {
        if (keyword == "v" && has_words(3))
            vertices++;
        else if (keyword == "vt" && has_words(2))
            texcoords++;
        else if (keyword == "vn" && has_words(3))
            normals++;
        else if (keyword == "usemtl")
            current_faces = &faces[in.word()];
        else if (keyword == "f" && current_faces && has_words(3))
            ++*current_faces;
    }
    lists.vertices.reserve(vertices);
    lists.texcoords.reserve(texcoords);
    lists.normals.reserve(normals);
    for (const auto& entry : faces)
        if (!entry.first.empty() && entry.first.size() <= MAX_NAME)
            obj.uses[std::string(entry.first)].faces.reserve(entry.second);
}

// ---- MTL ----

void read_material_line(Scanner& in, std::string_view keyword, std::vector<Material>& materials,
                        Material& material)
{
    if (keyword == "newmtl") {
        if (!material.name.empty())
            materials.push_back(material);
        material = Material();
        material.name = in.name("newmtl needs a name");
    } else if (keyword == "Kd") {
        vec3 kd = in.vector3("Kd needs three numbers");
        material.col = color(kd.x, kd.y, kd.z, 1);
    } else if (keyword == "map_Kd") {
        material.texture = in.name("map_Kd needs a file name");
    } else if (keyword == "spec") {
        material.spec = true;
    } else if (keyword == "bloom") {
        material.intensity = in.number("bloom needs a positive intensity");
        if (!(material.intensity > 0))
            in.fail("bloom needs a positive intensity");
    }
}

// ---- groups and lights ----

vec3 face_center(const Face& face)
{
    vec3 c;
    for (const Vertex& corner : face.v)
        c += corner.pos * CORNER_WEIGHT;
    return c;
}

vec3 light_mean(const Light& light)
{
    return light.pos * float(1.0 / light.num_faces);
}

float distance2(const Light& light, const vec3& c)
{
    vec3 d = light_mean(light) - c;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The lights of one group, found through a grid of cubes keyed by the cube
// each light's mean lies in. A cube is twice the join range across, so a
// centre within range of a mean lies in the mean's cube or one beside it,
// even after rounding: a triangle looks at 27 cubes, not at every light.
struct LightGrid {
    std::vector<Light*> lights;  // in the order they were made: earlier lights win ties
    std::vector<uint64_t> keys;  // each light's cube, NO_CELL while its mean is not finite
    std::unordered_map<uint64_t, std::vector<size_t>> cells;
};

const uint64_t NO_CELL = UINT64_MAX;

int64_t cell_coordinate(float x)
{
    double cell = std::floor(x / LIGHT_CELL_SIDE);
    return int64_t(std::clamp(cell, -double(MAX_CELL), double(MAX_CELL)));
}

// cube coordinates one beyond MAX_CELL either way still fit their 21 bits
uint64_t cell_key(int64_t x, int64_t y, int64_t z)
{
    const int64_t bias = MAX_CELL + 1;
    return uint64_t(x + bias) | uint64_t(y + bias) << 21 | uint64_t(z + bias) << 42;
}

bool is_finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Put light i in the cube of its mean. A mean that is not finite is out of
// range of every centre, so such a light is in no cube.
void place_light(LightGrid& grid, size_t i)
{
    vec3 m = light_mean(*grid.lights[i]);
    uint64_t key =
        is_finite(m) ? cell_key(cell_coordinate(m.x), cell_coordinate(m.y), cell_coordinate(m.z)) : NO_CELL;
    uint64_t& old = grid.keys[i];
    if (key == old)
        return;
    if (old != NO_CELL) {
        std::vector<size_t>& cell = grid.cells[old];
        *std::find(cell.begin(), cell.end(), i) = cell.back();
        cell.pop_back();
    }
    if (key != NO_CELL)
        grid.cells[key].push_back(i);
    old = key;
}

// the index of the light whose mean lies nearest to c and within range,
// earlier lights winning ties; the count of lights when none is in range
size_t nearest_light(const LightGrid& grid, const vec3& c)
{
    size_t nearest = grid.lights.size();
    if (!is_finite(c))
        return nearest;
    int64_t x = cell_coordinate(c.x), y = cell_coordinate(c.y), z = cell_coordinate(c.z);
    float best = LIGHT_JOIN_RANGE2;
    for (int64_t dz = -1; dz <= 1; dz++)
        for (int64_t dy = -1; dy <= 1; dy++)
            for (int64_t dx = -1; dx <= 1; dx++) {
                auto cell = grid.cells.find(cell_key(x + dx, y + dy, z + dz));
                if (cell == grid.cells.end())
                    continue;
                for (size_t i : cell->second) {
                    float d2 = distance2(*grid.lights[i], c);
                    if (d2 < best || (d2 == best && i < nearest)) {
                        best = d2;
                        nearest = i;
                    }
                }
            }
    return nearest;
}

// Cluster the triangles into lights: each joins the nearest light within
// range or starts a new one. Positions stay sums until share_glow.
void build_lights(ModelGroup& group)
{
    LightGrid grid;
    for (const Face& face : group.faces) {
        vec3 c = face_center(face);
        size_t nearest = nearest_light(grid, c);
        if (nearest < grid.lights.size()) {
            grid.lights[nearest]->pos += c;
            grid.lights[nearest]->num_faces++;
            place_light(grid, nearest);
        } else {
            Light fresh;
            fresh.pos = c;
            fresh.num_faces = 1;
            group.lights.push_back(fresh);
            grid.lights.push_back(&group.lights.back());
            grid.keys.push_back(NO_CELL);
            place_light(grid, grid.lights.size() - 1);
        }
    }
}

// Split the glow among the group's lights and turn their sums into means.
void share_glow(ModelGroup& group)
{
    Material& m = group.material;
    m.intensity = m.intensity / int(group.lights.size());
    for (Light& light : group.lights) {
        light.col = color(m.col.r * m.intensity, m.col.g * m.intensity, m.col.b * m.intensity, m.col.a);
        light.pos = light_mean(light);
    }
}

// the corners summed in file order, then scaled: the file order fixes the rounding
void finish_group(ModelGroup& group)
{
    if (group.faces.empty())
        return;
    for (const Face& face : group.faces)
        for (const Vertex& corner : face.v)
            group.center += corner.pos;
    group.center = group.center * float(CENTER_WEIGHT / group.faces.size());
    if (group.material.intensity >= GLOW_THRESHOLD) {
        build_lights(group);
        share_glow(group);
    }
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

ObjFile parse_obj(const char* name, const char* data, size_t size)
{
    ObjFile obj;
    ObjLists lists;
    make_room(data, size, obj, lists);
    Scanner in(name, data, size);
    std::string_view keyword;
    while (in.next_line(keyword))
        read_obj_line(in, keyword, obj, lists);
    return obj;
}

std::vector<Material> parse_mtl(const char* name, const char* data, size_t size)
{
    // a material is stored when the next begins or the file ends, and only with a name
    std::vector<Material> materials;
    Material material;
    Scanner in(name, data, size);
    std::string_view keyword;
    while (in.next_line(keyword))
        read_material_line(in, keyword, materials, material);
    if (!material.name.empty())
        materials.push_back(material);
    return materials;
}

std::string read_model_file(const char* path)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
    if (!file)
        throw std::runtime_error(std::string("Can not open: ") + path);
    auto too_large = [path] {
        return std::runtime_error(
            strf("%s: file too large (more than %zu bytes)", path, MAX_MODEL_FILE_SIZE));
    };
    // A regular file is read in one step of its size and one byte more; a
    // file that grows meanwhile, or a pipe, which tells no size, in further
    // steps up to one byte past the limit.
    size_t step = READ_STEP;
    struct stat status;
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
        if (uintmax_t(status.st_size) > MAX_MODEL_FILE_SIZE)
            throw too_large();
        step = size_t(status.st_size) + 1;
    }
    std::string data;
    size_t size = 0;
    while (size <= MAX_MODEL_FILE_SIZE) {
        data.resize(std::min(size + step, MAX_MODEL_FILE_SIZE + 1));
        size += fread(&data[size], 1, data.size() - size, file.get());
        if (size < data.size())
            break;
        step = READ_STEP;
    }
    if (ferror(file.get()))
        throw std::runtime_error(strf("%s: unable to read from file", path));
    if (size > MAX_MODEL_FILE_SIZE)
        throw too_large();
    data.resize(size);
    return data;
}

ModelFile read_model(const char* path)
{
    std::string text = read_model_file(path);
    ObjFile obj = parse_obj(path, text.data(), text.size());
    text = std::string();

    ModelFile model;
    // where each material is in model.groups, and the line of the library that defined it
    std::map<std::string, std::pair<size_t, int>> defined;
    for (const ObjFile::Library& library : obj.libraries) {
        std::string mtl = read_model_file(library.file.c_str());
        for (Material& material : parse_mtl(library.file.c_str(), mtl.data(), mtl.size())) {
            auto entry = defined.try_emplace(material.name, model.groups.size(), library.line);
            if (entry.second)
                model.groups.push_back(ModelGroup{std::move(material), {}, vec3(), {}});
        }
    }

    // the first use of a material that no library before it defined, in file order
    const std::pair<const std::string, ObjFile::Use>* unknown = nullptr;
    for (const auto& use : obj.uses) {
        auto found = defined.find(use.first);
        bool known = found != defined.end() && found->second.second < use.second.line;
        if (!known && (!unknown || use.second.line < unknown->second.line))
            unknown = &use;
    }
    if (unknown)
        damaged(path, unknown->second.line, ("unknown material " + unknown->first).c_str());

    for (auto& use : obj.uses) {
        ModelGroup& group = model.groups[defined[use.first].first];
        group.faces = std::move(use.second.faces);
        finish_group(group);
    }
    return model;
}
