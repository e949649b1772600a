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

std::optional<Rect> DrawList::ClipOf(const GameObject& object) {
    const GameObject* parent = object.Parent();
    if (parent == nullptr) {
        return std::nullopt;
    }
    if (const auto known = clips_.find(parent); known != clips_.end()) {
        return known->second;
    }
    // Everything below a scroll view's object is cut to its viewport, and to the viewports of the
    // scroll views around that one.
    std::optional<Rect> clip = ClipOf(*parent);
    const auto* view = parent->GetComponent<ScrollView>();
    if (view != nullptr && view->IsActiveAndEnabled()) {
        const Rect viewport = view->ViewportInScene();
        clip = clip ? clip->Intersection(viewport) : viewport;
    }
    clips_.emplace(parent, clip);
    return clip;
}

void DrawList::Build(const std::vector<Entry>& displays, const std::vector<Entry>& shapes) {
    displays_.clear();
    shapes_.clear();
    clips_.clear();
    for (const auto& entry : displays) {
        if (!entry.component->IsActiveAndEnabled()) {
            continue;
        }
        auto item = ItemOf(entry);
        item.display = static_cast<const Display*>(entry.component);
        item.clip = ClipOf(entry.component->Object());
        // What its viewport cuts away entirely is not drawn at all.
        if (!item.clip || Bounds(item).Overlaps(*item.clip)) {
            displays_.push_back(item);
        }
    }
    for (const auto& entry : shapes) {
        if (entry.component->IsActiveAndEnabled()) {
            auto item = ItemOf(entry);
            item.shape = static_cast<Shape2D*>(entry.component);
            item.clip = ClipOf(entry.component->Object());
            shapes_.push_back(item);
        }
    }
    SortBackToFront(displays_);
    SortBackToFront(shapes_);
}

Rect DrawList::Bounds(const Item& item) {
    const Vector2 extent = item.display->Extent();
    return item.placement.BoundsOf({-extent.x / 2, -extent.y / 2, extent.x, extent.y});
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
