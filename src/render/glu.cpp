// glu.cpp: camera and unprojection helpers that GL ES leaves out
#include "render/glu.h"

#include <GLES/gl.h>

#include <cmath>

namespace {

// Builds camera transforms on the current GL matrix and maps window points back to object space.
// Matrices are column-major, so row r of column c sits at c * 4 + r. gluPerspective and gluLookAt
// multiply onto whichever matrix is current, so the caller picks the matrix mode and loads the
// identity first if nothing earlier should remain. gluUnProject touches no GL state: it works on
// the arrays it is given, through multiply_matrices and invert_matrix.
vec3 normalized(const vec3& v)
{
    float len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return v * (1.0f / len);
}

// Inverse by cofactors; false when the determinant is exactly zero.
bool invert_matrix(const float* m, float* inv)
{
    // The cofactors, already transposed, collect in a local array: inv stays untouched when the
    // inversion fails, and m and inv may be the same array.
    float c[16];
    c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first column of m. The matching cofactors are 4 apart because c already
    // holds the transposed layout.
    float det = m[0] * c[0] + m[1] * c[4] + m[2] * c[8] + m[3] * c[12];
    if (det == 0)
        return false;
    float inv_det = 1.0f / det;
    for (int i = 0; i < 16; i++)
        inv[i] = c[i] * inv_det;
    return true;
}

}  // namespace

// Applied to a column vector, the product applies b first and then a. out must not overlap a or b,
// since entries are written while both are still being read: out[4] is a[0] * b[4] + a[4] * b[5] +
// a[8] * b[6] + a[12] * b[7].
void multiply_matrices(const float* a, const float* b, float* out)
{
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
}

vec3 cross(const vec3& a, const vec3& b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void gluPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Dividing by 360 rather than 180 gives half of fovy in radians. With fovy 90 and zNear 1,
    // ymax is 1, and an aspect of 1.5 puts the sides at -1.5 and 1.5. glFrustumf needs zNear and
    // zFar above 0.
    float ymax = float(zNear * tan(fovy * M_PI / 360.0));
    glFrustumf(-ymax * aspect, ymax * aspect, -ymax, ymax, zNear, zFar);
}

void gluLookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
               float upX, float upY, float upZ)
{
    // Points from the centre back to the eye, because a GL camera looks down its negative z axis.
    // Eye and centre must differ, or there is no direction to normalise.
    vec3 f = normalized(vec3(eyeX - centerX, eyeY - centerY, eyeZ - centerZ));
    vec3 up(upX, upY, upZ);
    vec3 s = cross(up, f);
    // s is not yet of unit length here, which only scales u; both are normalised below. The up
    // vector may therefore have any length and lean towards f, but it must not be parallel to f,
    // as s would then be zero.
    vec3 u = cross(f, s);
    s = normalized(s);
    u = normalized(u);

    // The camera axes are the rows of the rotation, so each group of four written here is one
    // column: the x parts of s, u and f, then the y parts, then the z parts.
    const float m[16] = {s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    // Issued after the rotation, so it acts on points before it: the eye moves to the origin first
    // and the scene then turns around it.
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

int gluUnProject(float winX, float winY, float winZ, const float* model, const float* proj,
                 const int* viewport, float* objX, float* objY, float* objZ)
{
    float final_matrix[16], inverse[16];
    multiply_matrices(proj, model, final_matrix);
    if (!invert_matrix(final_matrix, inverse))
        return 0;

    // Undoes the viewport step, taking x, y and depth to the range -1 to 1. In a viewport starting
    // at 0 and 640 wide, winX 480 gives 0.5. Depth 0 to 1 maps the same way, which assumes the
    // default glDepthRange.
    const float in[4] = {(winX - viewport[0]) / viewport[2] * 2 - 1,
                         (winY - viewport[1]) / viewport[3] * 2 - 1, winZ * 2 - 1, 1};
    float out[4];
    for (int row = 0; row < 4; row++)
        out[row] = inverse[row] * in[0] + inverse[4 + row] * in[1] + inverse[8 + row] * in[2] +
                   inverse[12 + row] * in[3];
    if (out[3] == 0)
        return 0;
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return 1;
}
