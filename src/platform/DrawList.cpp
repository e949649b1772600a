#include "platform/DrawList.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace bf {

// With equal orders, depths 5 and 3 compare as -5 < -3, so the item at 5 is drawn first and the
// one at 3 covers it.
bool DrawnBefore(const DrawKey& a, const DrawKey& b) {
    // Farther first: the larger depth sorts first, hence the negation.
    return std::tuple(a.order, -a.depth, a.sceneIndex) < std::tuple(b.order, -b.depth, b.sceneIndex);
}

// Starts at the parent, so a scroll view does not cut displays on its own object. The recursion
// goes up first, which puts an outer scroll view into views_ before those inside it. Each parent's
// answer is remembered, so a scroll view gets one index however many objects lie below it.
int DrawList::ViewAbove(const GameObject& object, std::unordered_map<const GameObject*, int>& viewOfParent) {
    const GameObject* parent = object.Parent();
    if (parent == nullptr) {
        return -1;
    }
    if (const auto known = viewOfParent.find(parent); known != viewOfParent.end()) {
        return known->second;
    }
    // Everything below a scroll view's object is cut to its viewport, and to the viewports of the
    // scroll views around that one.
    int view = ViewAbove(*parent, viewOfParent);
    const auto* scroll = parent->GetComponent<ScrollView>();
    // A scroll view that is switched off cuts nothing; its children keep the view found further
    // up.
    if (scroll != nullptr && scroll->IsActiveAndEnabled()) {
        views_.push_back({scroll, view});
        view = static_cast<int>(views_.size()) - 1;
    }
    viewOfParent.emplace(parent, view);
    return view;
}

std::vector<DrawList::Candidate>
DrawList::CandidatesOf(const std::vector<Entry>& entries,
                       std::unordered_map<const GameObject*, int>& viewOfParent) {
    std::vector<Candidate> candidates;
    candidates.reserve(entries.size());
    for (const auto& entry : entries) {
        if (entry.component->IsActiveAndEnabled()) {
            candidates.push_back(
                {entry.component, entry.sceneIndex, ViewAbove(entry.component->Object(), viewOfParent)});
        }
    }
    return candidates;
}

void DrawList::Collect(const std::vector<Entry>& displays, const std::vector<Entry>& shapes) {
    views_.clear();
    // One map serves both lists, so a display and a shape under the same scroll view share its
    // index.
    std::unordered_map<const GameObject*, int> viewOfParent;
    displayCandidates_ = CandidatesOf(displays, viewOfParent);
    shapeCandidates_ = CandidatesOf(shapes, viewOfParent);
}

void DrawList::CutViews() {
    // A view comes after the one around it, so the outer cut is known when the inner one is made.
    viewClips_.resize(views_.size());
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const Rect viewport = views_[i].view->ViewportInScene();
        const int outer = views_[i].outer;
        // With an outer cut from y 0 to 10 and an inner viewport from 6 to 14, the inner clip runs
        // from 6 to 10.
        viewClips_[i] = outer >= 0 ? viewClips_[outer]->Intersection(viewport) : viewport;
    }
}

void DrawList::PlaceDisplays() {
    CutViews();
    PlaceCandidates(displayCandidates_, displays_, true);
}

void DrawList::PlaceShapes() {
    CutViews();
    PlaceCandidates(shapeCandidates_, shapes_, false);
}

DrawKey DrawList::KeyOf(const Candidate& candidate) {
    const GameObject& object = candidate.component->Object();
    // A depth that is not a number would break the sort's ordering; such an item stands at 0.
    const float z = object.LocalToWorld().t.z;
    return {object.DrawOrder(), std::isnan(z) ? 0.0f : z, candidate.sceneIndex};
}

Shape2D* DrawList::TopShapeAt(Vector2 point, std::string_view excludedLayer) {
    CutViews();
    Shape2D* top = nullptr;
    DrawKey topKey;
    // From the front of the last order found: the shape on top is then usually met first, and the
    // shapes below it are passed over on their keys alone, without working out whether they reach.
    for (auto it = shapeCandidates_.rbegin(); it != shapeCandidates_.rend(); ++it) {
        const DrawKey key = KeyOf(*it);
        if (top != nullptr && !DrawnBefore(topKey, key)) {
            continue;
        }
        auto* shape = static_cast<Shape2D*>(it->component);
        if (!excludedLayer.empty() && shape->Object().Layer() == excludedLayer) {
            continue;
        }
        if (it->view >= 0 && !viewClips_[it->view]->Contains(point)) {
            continue;
        }
        if (shape->OverlapsPoint(point)) {
            top = shape;
            topKey = key;
        }
    }
    return top;
}

void DrawList::PlaceCandidates(std::vector<Candidate>& candidates, std::vector<Item>& items, bool displays) {
    keys_.resize(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        keys_[i] = KeyOf(candidates[i]);
    }
    // Things mostly move without passing each other, so last frame's order usually still holds.
    if (!std::is_sorted(keys_.begin(), keys_.end(), DrawnBefore)) {
        std::vector<std::size_t> order(candidates.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return DrawnBefore(keys_[a], keys_[b]); });
        std::vector<Candidate> sortedCandidates;
        std::vector<DrawKey> sortedKeys;
        sortedCandidates.reserve(order.size());
        sortedKeys.reserve(order.size());
        for (const auto i : order) {
            sortedCandidates.push_back(candidates[i]);
            sortedKeys.push_back(keys_[i]);
        }
        candidates = std::move(sortedCandidates);
        keys_ = std::move(sortedKeys);
    }
    // Each item is written in place, field by field: an item built aside and copied in cost more
    // than all the rest of the placing (the copy reads back what was just written, narrower).
    items.resize(candidates.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates[i];
        const Affine& placement = candidate.component->Object().LocalToWorld();
        const Display* display = displays ? static_cast<const Display*>(candidate.component) : nullptr;
        // What its viewport cuts away entirely is not drawn at all.
        if (display != nullptr && candidate.view >= 0 &&
            !BoundsOf(*display, placement).Overlaps(*viewClips_[candidate.view])) {
            continue;
        }
        Item& item = items[count++];
        item.display = display;
        item.shape = displays ? nullptr : static_cast<Shape2D*>(candidate.component);
        item.key = keys_[i];
        item.placement = placement;
        if (candidate.view >= 0) {
            item.clip = viewClips_[candidate.view];
        } else {
            item.clip.reset();
        }
    }
    items.resize(count);
}

Rect DrawList::BoundsOf(const Display& display, const Affine& placement) {
    const Vector2 extent = display.Extent();
    return placement.BoundsOf({-extent.x / 2, -extent.y / 2, extent.x, extent.y});
}

Rect DrawList::Bounds(const Item& item) {
    return BoundsOf(*item.display, item.placement);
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
