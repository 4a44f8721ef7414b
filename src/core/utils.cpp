// utils.cpp: the bodies of the shared helpers: version, springs, formatting,
// random numbers
#include "core/utils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

const char* version = ZINDREL_VERSION;

namespace {

const float SPRING_STEP = 0.02f;  // seconds: the longest integration step

template <class T> void spring_step(Spring<T>& s, float h, float stiffness, float damping)
{
    // both increments come from the old value and velocity
    T a = (s.target - s.value) * stiffness - s.velocity * damping;
    s.value = s.value + s.velocity * h;
    s.velocity = s.velocity + a * h;
}

}  // namespace

template <class T> void Spring<T>::update(float dt, float stiffness)
{
    float damping = 2 * sqrtf(stiffness);
    while (dt > SPRING_STEP) {
        spring_step(*this, SPRING_STEP, stiffness, damping);
        dt -= SPRING_STEP;
    }
    spring_step(*this, dt, stiffness, damping);
}

template struct Spring<float>;
template struct Spring<vec3>;

std::string strf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0)
        vsnprintf(&text[0], length + 1, format, again);
    va_end(again);
    return text;
}

float randf(float a, float b)
{
    return randf_of(a, b, rand());
}

float randf_of(float a, float b, int r)
{
    // the float product comes first
    float f = a + ((b - a) * (1.0f / 2147483648.0f)) * float(r);
    // the largest draws round up to 2^31 as floats, and the sum can round onto
    // b or past it: the far end is never returned
    if (a < b ? f >= b : a > b && f <= b)
        return std::nextafter(b, a);
    return f;
}

