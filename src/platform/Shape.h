#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

// A two-dimensional hit shape in its object's local plane.
class Shape2D : public Component {
public:
    // Whether a scene point (z ignored) lies inside the shape as placed in the scene.
    bool OverlapsPoint(Vector2 worldPoint) const;

    Vector2 Offset() const { return offset_; }
    void SetOffset(Vector2 offset);

protected:
    virtual bool ContainsLocal(Vector2 localPoint) const = 0;
    void Changed();

private:
    Vector2 offset_;
};

// A rectangle centred on the object (plus offset).
class BoxShape2D : public Shape2D {
public:
    explicit BoxShape2D(Vector2 size = {1, 1}) : size_(size) {}
    Vector2 Size() const { return size_; }
    void SetSize(Vector2 size);

protected:
    bool ContainsLocal(Vector2 localPoint) const override;

private:
    Vector2 size_;
};

// A circle centred on the object (plus offset).
class CircleShape2D : public Shape2D {
public:
    explicit CircleShape2D(float radius = 0.5f) : radius_(radius) {}
    float Radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    bool ContainsLocal(Vector2 localPoint) const override;

private:
    float radius_;
};

// A ray from a point along a direction.
struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
};

// A three-dimensional box hit shape centred on the object (plus centre offset).
class BoxShape3D : public Component {
public:
    explicit BoxShape3D(Vector3 size = Vector3::One()) : size_(size) {}

    Vector3 Size() const { return size_; }
    void SetSize(Vector3 size);
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 center);

    // Distance along the ray to where it enters the box, if it does within maxDistance.
    bool Intersect(const Ray& ray, float maxDistance, float& distance) const;

private:
    void Changed();
    Vector3 size_;
    Vector3 center_;
};

} // namespace bf
