/*
 * Places points and rectangles in space: an Affine holds a 3x3 matrix m for turn and scale and a
 * vector t for the move, and sends p to m * p + t. FromTRS builds such a placement, the product
 * chains two, and Inverse and BoundsOf carry points back and rectangles across. Vectors are
 * columns, so the right-hand factor acts first.
 */
#include "platform/Math.h"

#include <algorithm>

#include <numbers>

namespace bf {

// A turn can make a different corner the outermost one, so four are mapped. {0, 0, 2, 1} turned by
// 90 degrees about z gives {-1, 0, 1, 2}.
Rect Affine::BoundsOf(const Rect& local) const {
    const Vector3 corners[] = {Apply({local.x, local.y}), Apply({local.x + local.width, local.y}),
                               Apply({local.x, local.y + local.height}),
                               Apply({local.x + local.width, local.y + local.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect Rect::Intersection(const Rect& other) const {
    const float left = std::max(x, other.x);
    const float bottom = std::max(y, other.y);
    const float right = std::min(x + width, other.x + other.width);
    const float top = std::min(y + height, other.y + other.height);
    // A gap would give a negative size, cut to 0 for that axis alone: {0, 0, 1, 1} and {5, 0, 1,
    // 1} give {5, 0, 0, 1}.
    return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

namespace {

using Matrix = float[3][3];

// out is written while a and b are still being read, so it must not be either of them.
void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
    }
}

} // namespace

Affine Affine::FromTRS(Vector3 position, Vector3 eulerDegrees, Vector3 scale) {
    // Most objects are not turned: their placement is a scale and a move, with no trigonometry.
    if (eulerDegrees == Vector3{}) {
        Affine result;
        result.m[0][0] = scale.x;
        result.m[1][1] = scale.y;
        result.m[2][2] = scale.z;
        result.t = position;
        return result;
    }
    constexpr float toRadians = std::numbers::pi_v<float> / 180.0f;
    const float cx = std::cos(eulerDegrees.x * toRadians), sx = std::sin(eulerDegrees.x * toRadians);
    const float cy = std::cos(eulerDegrees.y * toRadians), sy = std::sin(eulerDegrees.y * toRadians);
    const float cz = std::cos(eulerDegrees.z * toRadians), sz = std::sin(eulerDegrees.z * toRadians);
    const Matrix rx = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const Matrix ry = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const Matrix rz = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    Matrix yx;
    Multiply(ry, rx, yx);
    Affine result;
    Multiply(yx, rz, result.m);
    // Scaling the columns makes the scale act before the turns: with 90 degrees about z and scale
    // (2, 1, 1), the point (1, 0) becomes (2, 0), then (0, 2).
    for (int r = 0; r < 3; ++r) {
        result.m[r][0] *= scale.x;
        result.m[r][1] *= scale.y;
        result.m[r][2] *= scale.z;
    }
    result.t = position;
    return result;
}

Vector3 Affine::Inverse(Vector3 p) const {
    const auto& a = m;
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // One zero scale is enough to get here: (2, 3, 0) has determinant 0, and dividing by it would
    // give no usable point.
    if (std::fabs(det) < 1e-12f) {
        return t;
    }
    const Vector3 d = p - t;
    const float inv = 1.0f / det;
    // These are the transposed cofactors of m over its determinant, which is the inverse matrix.
    const float i00 = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    const float i01 = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    const float i02 = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    const float i10 = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    const float i11 = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    const float i12 = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    const float i20 = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    const float i21 = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    const float i22 = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    return {i00 * d.x + i01 * d.y + i02 * d.z, i10 * d.x + i11 * d.y + i12 * d.z,
            i20 * d.x + i21 * d.y + i22 * d.z};
}

namespace {

// Whether a placement only scales along the axes (no turn): most objects of a 2D scene.
bool ScalesOnly(const Affine& a) {
    return a.m[0][1] == 0 && a.m[0][2] == 0 && a.m[1][0] == 0 && a.m[1][2] == 0 && a.m[2][0] == 0 &&
           a.m[2][1] == 0;
}

} // namespace

// Applies b first, then a, so a parent's placement goes on the left. If a is scale 2, move 10 and
// b is scale 3, move 1, the result is scale 6, move 2 * 1 + 10 = 12.
Affine operator*(const Affine& a, const Affine& b) {
    Affine result;
    if (ScalesOnly(a) && ScalesOnly(b)) {
        // The same values the full product gives (the other terms are exact zeros), at a third of
        // the cost: placing every object of a moving scene is mostly these products.
        result.m[0][0] = a.m[0][0] * b.m[0][0];
        result.m[1][1] = a.m[1][1] * b.m[1][1];
        result.m[2][2] = a.m[2][2] * b.m[2][2];
        result.t = {a.m[0][0] * b.t.x + a.t.x, a.m[1][1] * b.t.y + a.t.y, a.m[2][2] * b.t.z + a.t.z};
        return result;
    }
    Multiply(a.m, b.m, result.m);
    result.t = a.Apply(b.t);
    return result;
}

} // namespace bf
