/*
 * Draws a frame from four image bars under one ring object, so activating or deactivating that
 * object switches them together. Surround places and sizes the bars around a scene rectangle, and
 * BoundsOf derives such a rectangle from a hit shape. The names, places and sizes share one index
 * order with sides_, which must stay the same in all of them.
 */
#include "ui/FocusRing.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Shape.h"

namespace bf {

FocusRing::FocusRing(GameObject& parent, const char* name, Colour colour) : ring_(&parent.CreateChild(name)) {
    const char* names[] = {"Top", "Bottom", "Left", "Right"};
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        auto& bar = ring_->CreateChild(names[i]);
        bar.SetDrawOrder(Order);
        bar.AddComponent<ImageDisplay>(Vector2{1, 1}, colour);
        sides_[i] = &bar;
    }
    ring_->SetActive(false);
}

void FocusRing::Surround(const Rect& rect) {
    ring_->SetActive(true);
    const float w = Width;
    // The bars' inner edges lie the gap outside the rectangle.
    const Rect r{rect.x - Gap, rect.y - Gap, rect.width + 2 * Gap, rect.height + 2 * Gap};
    const float midX = r.x + r.width / 2;
    const float midY = r.y + r.height / 2;
    // Top, bottom, left, right; each bar centred on its side, just outside the rectangle.
    const Vector3 places[] = {{midX, r.y + r.height + w / 2, 0},
                              {midX, r.y - w / 2, 0},
                              {r.x - w / 2, midY, 0},
                              {r.x + r.width + w / 2, midY, 0}};
    // The horizontal bars extend one bar width past each end to fill the corners. A 2 by 1
    // rectangle makes r 2.1 by 1.1, so they are 2.34 wide and the side bars 1.1 high.
    const Vector2 sizes[] = {{r.width + 2 * w, w}, {r.width + 2 * w, w}, {w, r.height}, {w, r.height}};
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        if (sides_[i]->Position() != places[i]) {
            sides_[i]->SetPosition(places[i]);
        }
        sides_[i]->GetComponent<ImageDisplay>()->SetSize(sizes[i]);
    }
}

void FocusRing::Hide() {
    ring_->SetActive(false);
}

Rect FocusRing::BoundsOf(const Shape2D& shape) {
    // A shape that is neither box nor circle counts as a unit square.
    Vector2 size{1, 1};
    if (const auto* box = dynamic_cast<const BoxShape2D*>(&shape)) {
        size = box->Size();
    } else if (const auto* circle = dynamic_cast<const CircleShape2D*>(&shape)) {
        size = {2 * circle->Radius(), 2 * circle->Radius()};
    }
    const Vector2 offset = shape.Offset();
    return shape.Object().LocalToWorld().BoundsOf(
        {offset.x - size.x / 2, offset.y - size.y / 2, size.x, size.y});
}

} // namespace bf
