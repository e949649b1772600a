#pragma once

#include <cmath>

namespace bf {

// A point or direction in the plane.
struct Vector2 {
    float x = 0;
    float y = 0;

    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vector2, Vector2) = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

// A point, direction or per-axis scale in space.
struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 One() { return {1, 1, 1}; }
    Vector2 XY() const { return {x, y}; }

    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vector3, Vector3) = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    friend float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

// Linear blend from a (t = 0) to b (t = 1), landing exactly on each end.
inline float Lerp(float a, float b, float t) {
    return a * (1 - t) + b * t;
}

// The same blend for each coordinate.
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a * (1 - t) + b * t;
}

// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // Whether a point lies inside or on the edge.
    bool Contains(Vector2 point) const {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    // Whether the two share some area (a common edge alone is not enough).
    bool Overlaps(const Rect& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
    // The common part of two rectangles (zero-sized where they do not meet).
    Rect Intersection(const Rect& other) const;

    friend bool operator==(Rect, Rect) = default;
};

// A colour with channels from 0 to 1.
struct Colour {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    friend bool operator==(Colour, Colour) = default;
};

// A rotation and scale about the origin followed by a translation: the placement of an object
// relative to the scene. Rotations are Euler angles in degrees, applied about z, then x, then y.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 t;

    // The placement of a local frame with the given position, rotation and scale.
    static Affine FromTRS(Vector3 position, Vector3 eulerDegrees, Vector3 scale);

    Vector3 Apply(Vector3 p) const { return ApplyLinear(p) + t; }
    Vector3 ApplyLinear(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // The point whose image is p; a degenerate (zero-scale) placement maps to the translation.
    Vector3 Inverse(Vector3 p) const;
    // The axis-aligned rectangle around the image of a rectangle of the local plane (z = 0).
    Rect BoundsOf(const Rect& local) const;
    friend Affine operator*(const Affine& a, const Affine& b);
    // This placement times FromTRS(position, no rotation, scale), with the same values, made
    // without the product of the two matrices (the placement of most objects of a 2D scene).
    Affine ThenScaleAndMove(Vector3 scale, Vector3 position) const {
        Affine result;
        for (int r = 0; r < 3; ++r) {
            result.m[r][0] = m[r][0] * scale.x;
            result.m[r][1] = m[r][1] * scale.y;
            result.m[r][2] = m[r][2] * scale.z;
        }
        result.t = Apply(position);
        return result;
    }
};

} // namespace bf
