// test_model_file.cpp: the OBJ and MTL readers: the same groups, byte for byte,
// as a plain stream-based reader on every shipped model and on awkward
// numbers; the corner forms; and every kind of damage reported by file and line
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/model_file.h"
#include "support/fixtures.h"

namespace {

// ---- the reference: a line-by-line reader over string streams ----

namespace reference {

using Groups = std::map<std::string, ModelGroup>;

// State carried from one OBJ line to the next. current points into the Groups map, which is sound
// because std::map never moves its entries when a later mtllib inserts more. It stays null until
// the first usemtl.
struct ObjState {
    std::vector<vec3> vertices;
    std::vector<vec2> texcoords;
    std::vector<vec3> normals;
    ModelGroup* current = nullptr;
    std::map<std::string, vec3> sums;  // corner positions per material, in file order
};

// Gives an empty string when the line has no more words, because the extraction then stores
// nothing.
std::string read_word(std::istringstream& fields)
{
    std::string word;
    fields >> word;
    return word;
}

vec3 read_vec3(std::istringstream& fields)
{
    vec3 v;
    fields >> v.x >> v.y >> v.z;
    return v;
}

// Reads the forms p, p/t, p//n and p/t/n by letting strtol stop at each slash. For "7/8/9" it
// reads 7 and stops at the first slash, reads 8 and stops at the second, then reads 9. Indices
// count from 1, so 7 picks element 6, and each is checked against what has been read so far. An
// empty word reads as 0 and throws, which is how a face with too few corners ends.
Vertex read_corner(const std::string& word, const ObjState& obj)
{
    Vertex corner;
    char* end;
    int idx = int(strtol(word.c_str(), &end, 10));
    if (!(idx > 0 && idx <= int(obj.vertices.size())))
        throw std::runtime_error("vertex index");
    corner.pos = obj.vertices[idx - 1];
    if (*end != '/')
        return corner;
    const char* rest = end + 1;
    // A digit here means a texture index follows. In "1//3" rest already stands on the second
    // slash, so this step is skipped and the slash test below finds the normal. In "1/2" rest
    // moves to the end of the word and that test returns without a normal.
    if (isdigit(static_cast<unsigned char>(*rest))) {
        idx = int(strtol(rest, &end, 10));
        if (!(idx > 0 && idx <= int(obj.texcoords.size())))
            throw std::runtime_error("texcoord index");
        corner.texcoord = obj.texcoords[idx - 1];
        rest = end;
    }
    if (*rest != '/')
        return corner;
    idx = int(strtol(rest + 1, &end, 10));
    if (!(idx > 0 && idx <= int(obj.normals.size())))
        throw std::runtime_error("normal index");
    corner.normal = obj.normals[idx - 1];
    return corner;
}

// Collects one material at a time in group and stores it when the next newmtl or the end of the
// file shows that it is complete.
void read_materials(Groups& groups, const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("Can not open: " + path);
    ModelGroup group;
    std::string line;
    // The name test keeps out the nameless group that exists before the first newmtl. insert
    // leaves an existing entry alone, so the first material of a given name wins over later
    // duplicates.
    auto store = [&] {
        if (!group.material.name.empty())
            groups.insert(std::make_pair(group.material.name, group));
    };
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string keyword;
        fields >> keyword;
        Material& m = group.material;
        if (keyword == "newmtl") {
            store();
            // Assigning a fresh group resets the colour, texture, intensity and flag, so nothing
            // leaks from the previous material. The reference m still names group.material
            // afterwards, so the name goes into the new one.
            group = ModelGroup();
            m.name = read_word(fields);
        } else if (keyword == "Kd") {
            vec3 kd = read_vec3(fields);
            m.col = color(kd.x, kd.y, kd.z, 1);
        } else if (keyword == "map_Kd") {
            m.texture = read_word(fields);
        } else if (keyword == "spec") {
            m.spec = true;
        } else if (keyword == "bloom") {
            fields >> m.intensity;
        }
    }
    store();
}

// Handles one line against the state left by the lines before it, so order matters: a corner can
// only use positions already read, and usemtl only materials from libraries already read. Unknown
// keywords are ignored.
void read_obj_line(Groups& groups, ObjState& obj, const std::string& line)
{
    std::istringstream fields(line);
    std::string keyword;
    fields >> keyword;
    if (keyword == "v") {
        obj.vertices.push_back(read_vec3(fields));
    } else if (keyword == "vn") {
        obj.normals.push_back(read_vec3(fields));
    } else if (keyword == "vt") {
        vec2 t;
        fields >> t.x >> t.y;
        // Negates the second coordinate, so "vt 0.25 0.75" is kept as (0.25, -0.75).
        obj.texcoords.push_back(vec2(t.x, -t.y));
    } else if (keyword == "mtllib") {
        read_materials(groups, read_word(fields));
    } else if (keyword == "usemtl") {
        auto found = groups.find(read_word(fields));
        if (found == groups.end())
            throw std::runtime_error("unknown material");
        obj.current = &found->second;
    } else if (keyword == "f") {
        Face face;
        // All three corners are parsed before the check for a current material, so a bad index
        // throws even in a face that would be dropped. Words after the third are not read, so a
        // quad gives one triangle.
        for (Vertex& corner : face.v)
            corner = read_corner(read_word(fields), obj);
        if (!obj.current)
            return;
        // center holds a plain sum of corner positions until read_model scales it. Float addition
        // depends on its order, so corners must be added in file order for the result to match
        // byte for byte.
        for (const Vertex& corner : face.v)
            obj.current->center += corner.pos;
        obj.current->faces.push_back(face);
    }
}

// Groups faces greedily in file order: a face joins the nearest light whose mean lies less than
// 1000 units away, or else starts a new light. With face centres at x = 0, 900 and 1500, the first
// starts a light, the second joins it and moves the mean to 450, and the third, 1050 away, starts
// another. A different face order can give different lights.
void build_lights(ModelGroup& group)
{
    for (const Face& face : group.faces) {
        vec3 c;
        // Scales each corner before adding it. The factor is slightly less than a third, and both
        // it and the order of operations show in the last bits that the tests compare.
        for (const Vertex& corner : face.v)
            c += corner.pos * 0.3333f;
        // Squared distance, so this is the 1000 unit limit as well as the starting value of the
        // search. The comparison below is strict: a light exactly at the limit is not joined, and
        // of two equally near lights the earlier one wins.
        float best = 1000000;
        Light* nearest = nullptr;
        for (Light& light : group.lights) {
            // pos is still the sum of the centres of the light's faces, so it has to be divided by
            // their number to give the mean.
            vec3 d = light.pos * float(1.0 / light.num_faces) - c;
            float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (d2 < best) {
                best = d2;
                nearest = &light;
            }
        }
        if (nearest) {
            // Adding to the sum shifts the light's mean, which the next face is then measured
            // against. The pointer is used before anything is appended to the lights, so it cannot
            // be left dangling.
            nearest->pos += c;
            nearest->num_faces++;
        } else {
            Light fresh;
            fresh.pos = c;
            fresh.num_faces = 1;
            group.lights.push_back(fresh);
        }
    }
}

// Reads all lines first, then finishes the groups in two passes: the first scales the centres and
// builds lights, the second shares out the intensity and turns the lights' position sums into
// means. build_lights needs those sums, so the means can only be taken after it.
Groups read_model(const std::string& path)
{
    std::ifstream file(path);
    Groups groups;
    ObjState obj;
    std::string line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#')
            read_obj_line(groups, obj, line);
    for (auto& entry : groups) {
        ModelGroup& group = entry.second;
        int n = int(group.faces.size());
        if (n < 1)
            continue;
        // Turns the sum over 3n corners into roughly their average: with two faces, six corners
        // are summed and multiplied by 0.16665. Groups without faces were skipped above, so n is
        // never zero here.
        group.center = group.center * float(0.3333 / n);
        if (group.material.intensity >= 0.001f)
            build_lights(group);
    }
    for (auto& entry : groups) {
        ModelGroup& group = entry.second;
        // Avoids dividing by zero below and leaves the intensity of a group without lights as the
        // library gave it.
        if (group.lights.empty())
            continue;
        Material& m = group.material;
        // Splits the glow evenly: intensity 3 over four lights leaves 0.75, and a red of 0.5 then
        // gives each light 0.375. The divided value stays in the material, and expect_same_groups
        // compares it too.
        m.intensity = m.intensity / int(group.lights.size());
        for (Light& light : group.lights) {
            light.col = color(m.col.r * m.intensity, m.col.g * m.intensity, m.col.b * m.intensity, m.col.a);
            light.pos = light.pos * float(1.0 / light.num_faces);
        }
    }
    return groups;
}

}  // namespace reference

// Stricter than == in one way and looser in another: 0 and -0 differ, while NaNs with the same
// bits match, which matters once huge coordinates overflow. Padding bytes would be compared as
// well, so use it only on types without any.
template <class T>
bool same_bytes(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

// Looks up each group by material name, so the order of the groups is free, while faces and lights
// must come in the same order. A failed ASSERT leaves only this function; the calling test goes
// on.
void expect_same_groups(const ModelFile& got, const reference::Groups& expected, const std::string& what)
{
    ASSERT_EQ(got.groups.size(), expected.size()) << what;
    for (const ModelGroup& group : got.groups) {
        const std::string& name = group.material.name;
        SCOPED_TRACE(what + ", material " + name);
        auto found = expected.find(name);
        ASSERT_NE(found, expected.end());
        const ModelGroup& want = found->second;
        EXPECT_TRUE(same_bytes(group.material.col, want.material.col));
        EXPECT_EQ(group.material.texture, want.material.texture);
        EXPECT_TRUE(same_bytes(group.material.intensity, want.material.intensity));
        EXPECT_EQ(group.material.spec, want.material.spec);
        // The sizes must match before the memcmp below, which reads as many faces from the
        // expected group as the tested one has.
        ASSERT_EQ(group.faces.size(), want.faces.size());
        EXPECT_EQ(memcmp(group.faces.data(), want.faces.data(), group.faces.size() * sizeof(Face)), 0);
        EXPECT_TRUE(same_bytes(group.center, want.center));
        // Has to stop on a mismatch, since the loop below advances a second iterator without
        // checking for its end.
        ASSERT_EQ(group.lights.size(), want.lights.size());
        auto light = want.lights.begin();
        for (const Light& l : group.lights) {
            EXPECT_TRUE(same_bytes(l.col, light->col));
            EXPECT_TRUE(same_bytes(l.pos, light->pos));
            EXPECT_EQ(l.num_faces, light->num_faces);
            ++light;
        }
    }
}

// Without the environment variable the result is relative to the current directory, so it must be
// worked out before a test changes directory.
std::string data_directory()
{
    const char* source = getenv("ZINDREL_SOURCE");
    return std::string(source ? source : ".") + "/data";
}

// the message read_model throws for the files, or "" when it reads them
std::string error_of(const TempDir& dir, const std::string& obj, const std::string& mtl)
{
    dir.write("m.obj", obj);
    dir.write("m.mtl", mtl);
    // Working inside the directory lets "mtllib m.mtl" resolve by its bare name and makes messages
    // start with "m.obj:" or "m.mtl:" rather than a temporary path.
    WorkingDir in(dir.path());
    try {
        read_model("m.obj");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// bytes a writer may send past the limit before the reader closes the pipe
const size_t READ_SLACK = 4 << 20;

const std::string FOUR_CORNERS = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n";

}  // namespace

TEST(ModelFile, EveryShippedModelGivesTheStreamReadersGroups)
{
    std::vector<std::string> models;
    for (const auto& entry : std::filesystem::directory_iterator(data_directory()))
        if (entry.path().extension() == ".obj")
            models.push_back(entry.path().filename());
    // Without this check an empty directory would let the test pass having compared nothing.
    ASSERT_FALSE(models.empty()) << "no models in " << data_directory();
    WorkingDir in(data_directory());
    for (const std::string& name : models)
        expect_same_groups(read_model(name.c_str()), reference::read_model(name), name);
}

TEST(ModelFile, AwkwardNumbersReadAsTheCLibraryReadsThem)
{
    // shortest and longest forms, signs, exponents, tiny and huge values
    struct Form {
        const char* format;
        int min_exponent, max_exponent;  // of the values written
    };
    // The largest exponent keeps values below 1e38, inside the range of a float, since larger ones
    // are refused as malformed. The smallest reaches below the least positive float, so some
    // values round to zero. In fixed notation tiny negative values are written as "-0.000", which
    // tests the sign of zero.
    const Form forms[] = {
        {"%.9g", -46, 37}, {"%.17g", -46, 37}, {"%g", -40, 37}, {"%+.6e", -46, 37},
        {"%E", -40, 37},   {"%.3f", -5, 8},    {"%.1f", -3, 6}, {"%.0f", 0, 9},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::string obj = "mtllib m.mtl\nusemtl m\n";
    int n = 0;
    for (const Form& form : forms) {
        std::uniform_int_distribution<int> exponent(form.min_exponent, form.max_exponent);
        auto number = [&] { return strf(form.format, mantissa(random) * std::pow(10.0, exponent(random))); };
        for (int i = 0; i < 300; i++, n++) {
            obj += "v " + number() + " " + number() + " " + number() + "\n";
            obj += "vn " + number() + " " + number() + " " + number() + "\n";
            obj += "vt " + number() + " " + number() + "\n";
            // Only faces end up in the groups, so each new position, normal and texture coordinate
            // must be used by a face to be compared at all. The first round writes "f 1/1/1 1//1
            // 1/1", which covers three corner forms.
            obj += strf("f %d/%d/%d %d//%d %d/%d\n", n + 1, n + 1, n + 1, n + 1, n + 1, n + 1, n + 1);
        }
    }
    // Hand-picked forms: a leading plus, missing digits on either side of the point, leading
    // zeros, the smallest positive float, and values that underflow to zero with either sign. The
    // eight forms wrote 2400 positions, so these three are numbers 2401 to 2403.
    obj += "v +1.5 -.25 5.\nv 007 1e-45 -0\nv 1E+3 -1e-46 1e-60\n";
    obj += strf("f %d %d %d\n", n + 1, n + 2, n + 3);
    TempDir dir;
    dir.write("m.obj", obj);
    dir.write("m.mtl", "newmtl m\nKd 0.333333333 1e-1 .5\nbloom 2\n");
    WorkingDir in(dir.path());
    expect_same_groups(read_model("m.obj"), reference::read_model("m.obj"), "random numbers");
}

TEST(ModelFile, GlowingTrianglesClusterAsTheOneByOneSearchDoes)
{
    // Triangles scattered so that lights start, drift and compete: points on
    // lattices whose steps put centres at equal distances from two lights and
    // on the edges of the lookup cubes, clumps that pull means together,
    // far-off and huge coordinates whose sums stop being finite, and chains
    // whose every triangle lies 900 units ahead of their light's mean, dragging
    // it across several cubes.
    struct Scatter {
        const char* what;
        double step;  // lattice step, world units; 0 for any point in the box, -1 for chains
        double box;   // half the side of the box the points lie in
        double jitter;
    };
    // On the 600 lattice, for example, a centre at 600 is equally far from lights at 0 and 1200.
    // In the huge box the squared distances overflow to infinity, which is never under the limit,
    // so far-apart triangles each start a light.
    const Scatter scatters[] = {
        {"ties on a 600 lattice", 600, 6000, 0},
        {"cube edges on a 1000 lattice", 1000, 8000, 0},
        {"clumps", 0, 5000, 400},
        {"sparse box", 0, 40000, 0},
        {"huge coordinates", 0, 3e37, 0},
        {"crossing 2000 edges", 2000, 6000, 1},
        {"dragging chains", -1, 5000, 0},
    };
    const int CHAINS = 5;
    const double CHAIN_LEAD = 900;     // world units ahead of the chain's mean
    const double CHAIN_SPACING = 1e5;  // world units between chains, along y
    std::mt19937 random(24);
    for (const Scatter& scatter : scatters) {
        std::uniform_real_distribution<double> in_box(-scatter.box, scatter.box);
        // lattice points exist only where there is a step: the huge box has none to count
        const int lattice_steps = scatter.step > 0 ? int(scatter.box / scatter.step) : 0;
        std::uniform_int_distribution<int> on_lattice(-lattice_steps, lattice_steps);
        std::uniform_real_distribution<double> jitter(-scatter.jitter, scatter.jitter);
        std::string obj = "mtllib m.mtl\nusemtl glow\n";
        double chain_mean[CHAINS] = {};
        for (int i = 0; i < 1500; i++) {
            double p[3];
            for (double& x : p)
                x = scatter.step > 0 ? on_lattice(random) * scatter.step : in_box(random);
            if (scatter.step < 0) {
                // Deals triangles to the chains in turn: i = 7 is the second triangle (n = 1) of
                // chain 2. From a start at x = 100 the next lie at 1000 and 1450, while the mean
                // moves to 550 and then 850. The lead of 900 stays inside the 1000 unit joining
                // limit, and the spacing along y keeps the chains apart.
                int chain = i % CHAINS, n = i / CHAINS;
                p[0] = n == 0 ? p[0] : chain_mean[chain] + CHAIN_LEAD;
                p[1] = chain * CHAIN_SPACING;
                p[2] = 0;
                chain_mean[chain] = (chain_mean[chain] * n + p[0]) / (n + 1);
            }
            // The three corners share one point apart from the jitter, so the triangle's centre
            // falls almost exactly on the chosen point. Nine significant digits are enough to
            // carry any float through text unchanged.
            for (int corner = 0; corner < 3; corner++)
                obj += strf("v %.9g %.9g %.9g\n", p[0] + jitter(random), p[1] + jitter(random),
                            p[2] + jitter(random));
            obj += strf("f %d %d %d\n", 3 * i + 1, 3 * i + 2, 3 * i + 3);
        }
        TempDir dir;
        dir.write("m.obj", obj);
        dir.write("m.mtl", "newmtl glow\nKd 1 0.5 0.25\nbloom 3\n");
        WorkingDir in(dir.path());
        ModelFile model = read_model("m.obj");
        ASSERT_EQ(model.groups.size(), 1u);
        // With a single light there would be no choice between lights to test.
        EXPECT_GT(model.groups[0].lights.size(), 1u) << scatter.what;
        expect_same_groups(model, reference::read_model("m.obj"), scatter.what);
    }
}

TEST(ModelFile, CornerFormsTexCoordFlipAndOnlyThreeCorners)
{
    std::string obj;
    // The values give away their index: position 7 is (7, 70, 700), so a swapped axis or a wrong
    // index shows. The texture steps are exact in binary and short in decimal, which allows exact
    // comparison. There is no mtllib, because parse_obj records material names without looking
    // them up.
    for (int k = 1; k <= 9; k++)
        obj += strf("v %d %d %d\nvt %g %g\nvn 0 0 %d\n", k, 10 * k, 100 * k, 0.125 * k, 0.375 * k, k);
    obj += "usemtl m\nf 1/2/3 4/5/6 7/8/9\nf 1//3 4//6 7//9\nf 1 4 7\nf 1/2 4/5 7/8\nf 1 2 3 4\n";
    ObjFile file = parse_obj("m.obj", obj.data(), obj.size());
    // Checked before the lookup below, since operator[] would quietly create a missing entry.
    ASSERT_EQ(file.uses.count("m"), 1u);
    const std::vector<Face>& f = file.uses["m"].faces;
    ASSERT_EQ(f.size(), 5u);
    auto expect_corner = [](const Vertex& v, int p, float u, float t, int n) {
        EXPECT_EQ(v.pos.x, p);
        EXPECT_EQ(v.pos.y, 10 * p);
        EXPECT_EQ(v.pos.z, 100 * p);
        EXPECT_EQ(v.texcoord.x, u);
        EXPECT_EQ(v.texcoord.y, t);
        EXPECT_EQ(v.normal.x, 0);
        EXPECT_EQ(v.normal.z, n);
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // For i = 1 this gives 4, 5 and 6, the numbers of the second corner "4/5/6" in the first
        // face.
        int p = 1 + 3 * i, t = 2 + 3 * i, n = 3 + 3 * i;
        expect_corner(f[0].v[i], p, 0.125f * t, -0.375f * t, n);              // p/t/n; vt 2 is (0.25, -0.75)
        expect_corner(f[1].v[i], p, 0, 0, n);                                 // p//n
        expect_corner(f[2].v[i], p, 0, 0, 0);                                 // p
        expect_corner(f[3].v[i], p, 0.125f * (p + 1), -0.375f * (p + 1), 0);  // p/t
        expect_corner(f[4].v[i], i + 1, 0, 0, 0);  // a quad gives only its first triangle
    }
}

TEST(ModelFile, LibrariesAndUsesAreRecordedWithTheirLines)
{
    const std::string obj =
        "# a comment\n\n  \r\nmtllib a.mtl b.mtl\no thing\ng side\ns off\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "f 1 2 3\nusemtl x\nf 1 2 3\nmtllib c.mtl\nusemtl y\nusemtl x\nf 3 2 1\r\n";
    ObjFile file = parse_obj("m.obj", obj.data(), obj.size());
    ASSERT_EQ(file.libraries.size(), 2u);
    EXPECT_EQ(file.libraries[0].file, "a.mtl");
    EXPECT_EQ(file.libraries[0].line, 4);
    EXPECT_EQ(file.libraries[1].file, "c.mtl");
    EXPECT_EQ(file.libraries[1].line, 14);
    ASSERT_EQ(file.uses.size(), 2u);
    EXPECT_EQ(file.uses["x"].line, 12);
    EXPECT_EQ(file.uses["x"].faces.size(), 2u) << "the face before any material is dropped";
    EXPECT_EQ(file.uses["y"].line, 15);
    EXPECT_TRUE(file.uses["y"].faces.empty());
}

TEST(ModelFile, ModelsWithoutTrianglesAndLibrariesWithoutMaterialsAreRead)
{
    struct Case {
        std::string obj;  // after "mtllib m.mtl" and the four corners (lines 1 to 7)
        std::string mtl;
        size_t groups;
    };
    const Case cases[] = {
        {"", "newmtl m\nnewmtl n\n", 2},                   // no use, no face
        {"usemtl m\n", "newmtl m\n", 1},                     // used, but no face follows
        {"f 1 2 3\nusemtl m\n", "newmtl m\n", 1},           // the face before any material is dropped
        {"", "", 0},                                         // nothing at all
        {"", "# only words\nKd 1 1 1\nspec\n", 0},          // no "newmtl": nothing stored
        {"usemtl m\n", "newmtl m\nKd 1 0 0\nbloom 2\n", 1},  // glowing, but nothing to make lights of
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj + "|" + c.mtl);
        dir.write("m.obj", "mtllib m.mtl\n" + FOUR_CORNERS + c.obj);
        dir.write("m.mtl", c.mtl);
        WorkingDir in(dir.path());
        ModelFile model = read_model("m.obj");
        ASSERT_EQ(model.groups.size(), c.groups);
        for (const ModelGroup& group : model.groups) {
            EXPECT_TRUE(group.faces.empty());
            EXPECT_TRUE(group.lights.empty());
            // A group without faces must keep the default centre: dividing by its zero faces would
            // leave NaNs, which this comparison catches.
            EXPECT_TRUE(same_bytes(group.center, vec3()));
        }
    }
}

TEST(ModelFile, DamagedFilesNameFileAndLine)
{
    struct Case {
        std::string obj;  // after "mtllib m.mtl" and the four corners (lines 1 to 7)
        std::string mtl;
        std::string error;
    };
    const std::string m = "newmtl m\n";
    const Case cases[] = {
        // faces
        {"usemtl m\nf 1 2", m, "m.obj:9: face needs three corners"},
        {"usemtl m\nf 1 2 3\nf 1 2 3/", m, "m.obj:10: malformed face corner"},
        {"usemtl m\nf 1 2 5\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf 0 1 2\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf -1 1 2\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf 1 2 99999999999999999999\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf 1/2 2/1 3/1\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf 1/1/1 2//2 3//1\n", m, "m.obj:9: face index out of range"},
        {"usemtl m\nf 1 2 3x\n", m, "m.obj:9: malformed face corner"},
        {"usemtl m\nf 1 2 3/1/1/1\n", m, "m.obj:9: malformed face corner"},
        {"usemtl m\nf 1 2 3//\n", m, "m.obj:9: malformed face corner"},
        {"usemtl m\nf 1 2 /1\n", m, "m.obj:9: malformed face corner"},
        // numbers
        {"v 1 2\n", m, "m.obj:8: v needs three numbers"},
        {"v 1 x 3\n", m, "m.obj:8: malformed number"},
        {"vn 1 2 3.0.1\n", m, "m.obj:8: malformed number"},
        {"vt nan 0\n", m, "m.obj:8: malformed number"},
        {"vt 0x10 0\n", m, "m.obj:8: malformed number"},
        {"v 1e39 0 0\n", m, "m.obj:8: malformed number"},
        {"v 1,5 0 0\n", m, "m.obj:8: malformed number"},
        {"v +-1 0 0\n", m, "m.obj:8: malformed number"},
        {"vt 0.5\n", m, "m.obj:8: vt needs two numbers"},
        // names and materials
        {"usemtl\n", m, "m.obj:8: usemtl needs a material name"},
        {"mtllib\n", m, "m.obj:8: mtllib needs a file name"},
        {"usemtl " + std::string(300, 'n') + "\n", m, "m.obj:8: name too long"},
        {"usemtl nothing\nf 1 2 3\n", m, "m.obj:8: unknown material nothing"},
        {"usemtl late\nusemtl m\nf 1 2 3\nmtllib late.mtl\nusemtl late\nf 1 2 3\n", m,
         "m.obj:8: unknown material late"},
        // the library
        {"usemtl m\nf 1 2 3\n", "", "m.obj:8: unknown material m"},
        {"usemtl m\nf 1 2 3\n", "# only words\nKd 1 1 1\n", "m.obj:8: unknown material m"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nKd 1 1 1\nbloom", "m.mtl:3: bloom needs a positive intensity"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nbloom 0\n", "m.mtl:2: bloom needs a positive intensity"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nbloom -2\n", "m.mtl:2: bloom needs a positive intensity"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nbloom x\n", "m.mtl:2: malformed number"},
        {"usemtl m\nf 1 2 3\n", "newmtl\n", "m.mtl:1: newmtl needs a name"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nKd 1 1\n", "m.mtl:2: Kd needs three numbers"},
        {"usemtl m\nf 1 2 3\n", "newmtl m\nmap_Kd\n", "m.mtl:2: map_Kd needs a file name"},
    };
    TempDir dir;
    // Exists so that the "late" case fails because of the order of its lines and not for want of a
    // file. error_of rewrites only m.obj and m.mtl, so this file lasts through the loop.
    dir.write("late.mtl", "newmtl late\n");
    for (const Case& c : cases)
        EXPECT_EQ(error_of(dir, "mtllib m.mtl\n" + FOUR_CORNERS + c.obj, c.mtl), c.error)
            << c.obj << "|" << c.mtl;
}

TEST(ModelFile, EveryCutOfAModelIsReadOrRefusedByLine)
{
    // a small model of every line kind, cut after each byte
    std::string obj = "mtllib m.mtl\n" + FOUR_CORNERS + "vt 0.5 0.25\nvn 1 0 0\nusemtl m\n";
    obj += "f 1/1/1 2/2/1 3/1/2\nf 2//1 4//2 3//1\nf 4/2 1/1 2/2\nf 1 2 4\n";
    std::string mtl = "newmtl m\nKd 0.5 0.25 1\nspec\nbloom 1.5\nnewmtl n\nmap_Kd tex.png\n";
    // Shows that the uncut texts are valid, so an error in the loops below comes from the cut.
    std::vector<Material> whole = parse_mtl("m.mtl", mtl.data(), mtl.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(parse_obj("m.obj", obj.data(), obj.size()).uses["m"].faces.size(), 4u);
    for (size_t cut = 0; cut < obj.size(); cut++) {
        SCOPED_TRACE(cut);
        // a copy of just the cut bytes, so that the sanitizer sees any read past them
        std::vector<char> bytes(obj.begin(), obj.begin() + cut);
        try {
            // At cut 0 the vector is empty and its data() may be null, so the parser has to accept
            // a null pointer with size 0.
            ObjFile file = parse_obj("m.obj", bytes.data(), bytes.size());
            // "f 1/1/1 2/2/1 3" is a whole face already; before it the model reads empty
            bool whole_face = cut >= obj.find("f 1/1/1 2/2/1 3/1/2") + 15;
            // For a cut before the first usemtl is complete, the lookup creates an empty entry,
            // which reads as no faces.
            EXPECT_EQ(!file.uses["m"].faces.empty(), whole_face);
        } catch (const std::runtime_error& e) {
            // rfind from position 0 matches only at the start of the string, so this checks that
            // the message begins with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("m.obj:", 0), 0u) << e.what();
        }
    }
    for (size_t cut = 0; cut < mtl.size(); cut++) {
        SCOPED_TRACE(cut);
        std::vector<char> bytes(mtl.begin(), mtl.begin() + cut);
        try {
            std::vector<Material> materials = parse_mtl("m.mtl", bytes.data(), bytes.size());
            // The name is complete after 8 bytes, and from there on at least one material must
            // come back. Shorter cuts either give none or throw.
            EXPECT_EQ(!materials.empty(), cut >= strlen("newmtl m"));
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("m.mtl:", 0), 0u) << e.what();
        }
    }
}

TEST(ModelFile, FilesAreReadWholeUpToTheirLimit)
{
    TempDir dir;
    std::string big = dir.file("big.obj");
    dir.write("big.obj", "v");
    // Extends the file to one byte past the limit without writing its contents.
    ASSERT_EQ(truncate(big.c_str(), off_t(MAX_MODEL_FILE_SIZE) + 1), 0);
    std::string pipe = dir.file("pipe.obj");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A pipe tells no size: the reader stops one byte past the limit and
    // closes it, and the writer then sees an error instead of a signal.
    auto old_handler = signal(SIGPIPE, SIG_IGN);
    // Opening a pipe for writing blocks until someone opens it for reading, so this needs its own
    // thread. The loop ends when a write fails because the reader has closed the pipe, or after
    // the limit plus the slack if the reader keeps taking data.
    std::thread writer([&] {
        std::ofstream out(pipe, std::ios::binary);
        std::string block(1 << 20, 'v');
        for (size_t sent = 0; sent <= MAX_MODEL_FILE_SIZE + READ_SLACK && out; sent += block.size())
            out << block;
    });
    struct Case {
        std::string path;
        std::string error;
    };
    const std::string too_large =
        ": file too large (more than " + std::to_string(MAX_MODEL_FILE_SIZE) + " bytes)";
    // The directory can be opened but not read, so it gives a different message from the absent
    // file.
    const Case cases[] = {
        {big, big + too_large},
        {pipe, pipe + too_large},
        {dir.file("absent.obj"), "Can not open: " + dir.file("absent.obj")},
        {dir.path(), dir.path() + ": unable to read from file"},
    };
    for (const Case& c : cases) {
        try {
            read_model_file(c.path.c_str());
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // Joined before the signal handler is restored, because the writer may still be writing to the
    // closed pipe and SIGPIPE would then end the whole test program.
    writer.join();
    signal(SIGPIPE, old_handler);
    // A file without a final newline must come back exactly as it is, with nothing added.
    dir.write("small.obj", "v 1 2 3");
    EXPECT_EQ(read_model_file(dir.file("small.obj").c_str()), "v 1 2 3");
}
