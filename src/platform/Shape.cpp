/*
 * Answers whether points and rays hit shapes by carrying them into the object's local frame, where
 * each shape is a plain box or circle and the placement needs no further handling. Setters report
 * through Changed, so the scene's queries notice the new geometry.
 */
#include "platform/Shape.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>

namespace bf {

bool Shape2D::OverlapsPoint(Vector2 worldPoint) const {
    const auto& placement = Object().LocalToWorld();
    // Using the object's own depth keeps the point in its plane when the object is not tilted. The
    // offset is then subtracted in local units, so it scales with the object.
    const Vector3 local = placement.Inverse({worldPoint.x, worldPoint.y, placement.t.z});
    return ContainsLocal(Vector2{local.x, local.y} - offset_);
}

void Shape2D::SetOffset(Vector2 offset) {
    offset_ = offset;
    Changed();
}

void Shape2D::Changed() {
    Object().GetScene().MarkQueriesStale();
}

void BoxShape2D::SetSize(Vector2 size) {
    size_ = size;
    Changed();
}

bool BoxShape2D::ContainsLocal(Vector2 p) const {
    // Edges count as inside: with width 4, x = 2 still hits.
    return std::fabs(p.x) <= size_.x / 2 && std::fabs(p.y) <= size_.y / 2;
}

void CircleShape2D::SetRadius(float radius) {
    radius_ = radius;
    Changed();
}

bool CircleShape2D::ContainsLocal(Vector2 p) const {
    return p.x * p.x + p.y * p.y <= radius_ * radius_;
}

void BoxShape3D::SetSize(Vector3 size) {
    size_ = size;
    Changed();
}

void BoxShape3D::SetCenter(Vector3 center) {
    center_ = center;
    Changed();
}

void BoxShape3D::Changed() {
    Object().GetScene().MarkQueriesStale();
}

bool BoxShape3D::Intersect(const Ray& ray, float maxDistance, float& distance) const {
    // Slab test in the box's local frame; the direction is carried over linearly so distances stay
    // measured along the scene ray.
    const auto& placement = Object().LocalToWorld();
    // Subtracting two mapped points cancels translation and centre. The result is not normalized,
    // so t means the same along both rays.
    const Vector3 origin = placement.Inverse(ray.origin) - center_;
    const Vector3 ahead = placement.Inverse(ray.origin + ray.direction) - center_;
    const Vector3 dir = ahead - origin;
    const float length = ray.direction.Length();
    if (length == 0) {
        return false;
    }
    // Starting at 0 rejects boxes behind the origin and gives distance 0 from inside. For an
    // unscaled unit box at zero, origin z -10 and direction z 2, t runs from 4.75 to 5.25, so
    // distance is 9.5.
    float tMin = 0;
    float tMax = maxDistance / length;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    const float h[3] = {size_.x / 2, size_.y / 2, size_.z / 2};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this slab cannot be divided by d; it misses unless it starts between
        // the faces.
        if (std::fabs(d[axis]) < 1e-9f) {
            if (o[axis] < -h[axis] || o[axis] > h[axis]) {
                return false;
            }
            continue;
        }
        float t1 = (-h[axis] - o[axis]) / d[axis];
        float t2 = (h[axis] - o[axis]) / d[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return false;
        }
    }
    distance = tMin * length;
    return true;
}

} // namespace bf
