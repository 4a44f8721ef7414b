// model_file.h: model (OBJ) and material library (MTL) files read into plain
// records: triangles sorted by material, centres and lights; no GL, so that a
// test or a fuzzer can run it without a display
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/utils.h"

// Vertex records are handed to GL with their size as stride: keep them packed.
struct Vertex {
    vec3 pos;
    vec3 normal;
    vec2 texcoord;
};

struct Face {
    Vertex v[3];
};

struct Light {
    color col;
    vec3 pos;
    int num_faces = 0;
};

// bloom intensity from which a material glows: drawn unlit, and made into lights
const float GLOW_THRESHOLD = 0.001f;
// bytes; the largest model or material file read. The workshop is about
// 1 MiB; the triangles of a file take up to twelve times its size.
const size_t MAX_MODEL_FILE_SIZE = 16 << 20;

// One material as its library defines it.
struct Material {
    std::string name;
    color col = color(1, 1, 1, 1);  // "Kd"
    std::string texture;            // "map_Kd" file name, empty for none
    float intensity = 0;            // "bloom"
    bool spec = false;
};

// What one model file says, before its libraries are read.
struct ObjFile {
    struct Library {
        std::string file;
        int line;
    };
    struct Use {
        std::vector<Face> faces;  // in file order
        int line = 0;             // of the first "usemtl" naming the material
    };
    std::vector<Library> libraries;   // "mtllib" lines in file order
    std::map<std::string, Use> uses;  // by material name
};

// One material with the triangles that use it.
struct ModelGroup {
    Material material;  // intensity: each light's share once lights are made
    std::vector<Face> faces;
    vec3 center;              // mean corner position x 3 x 0.3333; zero without faces
    std::list<Light> lights;  // clusters of a glowing material's triangles, final colour and mean
};

// A model with its libraries read: every material of them, used or not, in
// the order they were first defined (a later definition of a name is dropped).
struct ModelFile {
    std::vector<ModelGroup> groups;
};

// Parse an OBJ file held in memory (name is for messages only). Throws
// runtime_error "name:line: what is wrong" for damaged contents; a file
// without triangles is no damage (its materials are counted and draw nothing).
ObjFile parse_obj(const char* name, const char* data, size_t size);
// Parse an MTL file held in memory into its named materials in file order.
// Throws runtime_error "name:line: what is wrong" for damaged contents; a library
// without materials is no damage.
std::vector<Material> parse_mtl(const char* name, const char* data, size_t size);
// The whole file at path, at most MAX_MODEL_FILE_SIZE bytes. Throws runtime_error
// "Can not open: " + path, or one naming the file when it is too large or unreadable.
std::string read_model_file(const char* path);
// Read the model at path and its libraries, sort the triangles into groups and
// make the glowing groups' lights. Throws what the three above throw, and
// "path:line: unknown material NAME" for a material no earlier library defines.
ModelFile read_model(const char* path);
