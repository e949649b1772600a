#include "platform/DrawList.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Shape.h"

#include <algorithm>
#include <tuple>

namespace bf {

bool DrawnBefore(const DrawKey& a, const DrawKey& b) {
    // Farther first: the larger depth sorts first, hence the negation.
    return std::tuple(a.order, -a.depth, a.sceneIndex) < std::tuple(b.order, -b.depth, b.sceneIndex);
}

namespace {

DrawList::Item ItemOf(const DrawList::Entry& entry) {
    const GameObject& object = entry.component->Object();
    const Affine& placement = object.LocalToWorld();
    DrawList::Item item;
    item.key = {object.DrawOrder(), placement.t.z, entry.sceneIndex};
    item.placement = placement;
    return item;
}

void SortBackToFront(std::vector<DrawList::Item>& items) {
    std::sort(items.begin(), items.end(),
              [](const DrawList::Item& a, const DrawList::Item& b) { return DrawnBefore(a.key, b.key); });
}

} // namespace

void DrawList::Build(const std::vector<Entry>& displays, const std::vector<Entry>& shapes) {
    displays_.clear();
    shapes_.clear();
    for (const auto& entry : displays) {
        if (entry.component->IsActiveAndEnabled()) {
            auto item = ItemOf(entry);
            item.display = static_cast<const Display*>(entry.component);
            displays_.push_back(item);
        }
    }
    for (const auto& entry : shapes) {
        if (entry.component->IsActiveAndEnabled()) {
            auto item = ItemOf(entry);
            item.shape = static_cast<Shape2D*>(entry.component);
            shapes_.push_back(item);
        }
    }
    SortBackToFront(displays_);
    SortBackToFront(shapes_);
}

Rect DrawList::Bounds(const Item& item) {
    const Vector2 half = item.display->Extent() * 0.5f;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const Vector2 corner : {Vector2{-half.x, -half.y}, Vector2{half.x, -half.y}, Vector2{half.x, half.y},
                                 Vector2{-half.x, half.y}}) {
        const Vector3 p = item.placement.Apply(corner);
        minX = first ? p.x : std::min(minX, p.x);
        maxX = first ? p.x : std::max(maxX, p.x);
        minY = first ? p.y : std::min(minY, p.y);
        maxY = first ? p.y : std::max(maxY, p.y);
        first = false;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool DrawList::Reaches(const Item& item, Vector2 point, std::string_view excludedLayer) {
    if (!excludedLayer.empty() && item.shape->Object().Layer() == excludedLayer) {
        return false;
    }
    if (item.clip && !item.clip->Contains(point)) {
        return false;
    }
    return item.shape->OverlapsPoint(point);
}

Shape2D* DrawList::ShapeAt(Vector2 point, std::string_view excludedLayer) const {
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it) {
        if (Reaches(*it, point, excludedLayer)) {
            return it->shape;
        }
    }
    return nullptr;
}

std::vector<Shape2D*> DrawList::ShapesAt(Vector2 point, std::string_view excludedLayer) const {
    std::vector<Shape2D*> found;
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it) {
        if (Reaches(*it, point, excludedLayer)) {
            found.push_back(it->shape);
        }
    }
    return found;
}

} // namespace bf
