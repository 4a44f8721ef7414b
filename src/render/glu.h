// glu.h: the three GLU functions the game needs, in single precision for GL ES
#pragma once

#include "core/utils.h"

// multiply the current matrix by a perspective frustum; fovy is the full vertical angle in degrees
void gluPerspective(float fovy, float aspect, float zNear, float zFar);
// multiply the current matrix by a camera at eye looking at center
void gluLookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
               float upX, float upY, float upZ);
// Map a window position (GL's bottom-up y) and depth back to object coordinates.
// Matrices are column-major as read with glGetFloatv. Returns 0 and leaves the
// outputs alone when the matrices are singular or the point lies at infinity.
int gluUnProject(float winX, float winY, float winZ, const float* model, const float* proj,
                 const int* viewport, float* objX, float* objY, float* objZ);
// out = a * b for column-major 4x4 matrices
void multiply_matrices(const float* a, const float* b, float* out);
// right-handed cross product
vec3 cross(const vec3& a, const vec3& b);
