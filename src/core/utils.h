// utils.h: the small value types and helpers that every module shares
#pragma once

#include <cassert>
#include <string>

// the program's version text: banner, window caption, credits, HTTP User-Agent
extern const char* version;

struct vec2 {
    float x = 0, y = 0;
    vec2() = default;
    vec2(float x_, float y_) : x(x_), y(y_) {}
};

struct vec3 {
    float x = 0, y = 0, z = 0;
    vec3() = default;
    vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

inline vec2 operator+(vec2 a, vec2 b) { return vec2(a.x + b.x, a.y + b.y); }
inline vec2 operator-(vec2 a, vec2 b) { return vec2(a.x - b.x, a.y - b.y); }
inline vec2 operator*(vec2 a, float f) { return vec2(a.x * f, a.y * f); }
inline vec3 operator+(const vec3& a, const vec3& b) { return vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vec3 operator-(const vec3& a, const vec3& b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vec3 operator*(const vec3& a, float f) { return vec3(a.x * f, a.y * f, a.z * f); }
inline vec3& operator+=(vec3& a, const vec3& b) { return a = a + b; }
inline vec3& operator-=(vec3& a, const vec3& b) { return a = a - b; }

// four floats in a row, so that &c.r can be handed to GL as a colour
struct color {
    float r = 0, g = 0, b = 0, a = 0;
    color() = default;
    color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

// the zero of a value type, used to start every Spring at rest
template <class T> T zero() { return T(); }
template <> inline float zero<float>() { return 0.0f; }

// A critically damped spring: value is pulled towards target. Integrated in
// fixed sub-steps of at most 0.02 s so that any frame rate gives the same motion.
template <class T> struct Spring {
    T value = zero<T>();
    T velocity = zero<T>();
    T target = zero<T>();

    void update(float dt, float stiffness);
};

// printf into a std::string of whatever length the text needs
std::string strf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// uniform in [a, b) from rand(); (b, a] when b < a; a when they are equal
float randf(float a, float b);
// randf with r (0 to RAND_MAX) as the draw
float randf_of(float a, float b, int r);
