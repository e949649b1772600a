#include "platform/Displays.h"

#include "platform/GameObject.h"
#include "platform/Platform.h"
#include "platform/Scene.h"
#include "platform/TextMetrics.h"

#include <algorithm>

namespace bf {

Colour Display::DrawnColour() const {
    // Hover mixes a fifth of white in; pressed keeps three quarters of each channel.
    constexpr float HoverLight = 0.2f;
    constexpr float PressedShade = 0.75f;
    switch (highlight) {
    case Highlight::Hover:
        return {colour.r + (1 - colour.r) * HoverLight, colour.g + (1 - colour.g) * HoverLight,
                colour.b + (1 - colour.b) * HoverLight, colour.a};
    case Highlight::Pressed:
        return {colour.r * PressedShade, colour.g * PressedShade, colour.b * PressedShade, colour.a};
    case Highlight::None:
        break;
    }
    return colour;
}

float TextDisplay::LaidOutHeight() const {
    return GetPlatform().textMetrics.LaidOutHeight(text, fontSize, wrapWidth);
}

Vector2 TextDisplay::Extent() const {
    const auto& metrics = GetPlatform().textMetrics;
    float width = wrapWidth;
    if (width <= 0) {
        for (const auto& line : metrics.Wrap(text, fontSize, 0)) {
            width = std::max(width, metrics.Width(line, fontSize));
        }
    }
    return {width, LaidOutHeight()};
}

Vector2 LayoutElement::Position() const {
    return Object().LocalPosition().XY();
}

void LayoutElement::SetPosition(Vector2 position) {
    const auto z = Object().LocalPosition().z;
    Object().SetLocalPosition({position.x, position.y, z});
}

Rect ScrollView::Viewport() const {
    // Without a width the cut reaches far beyond any screen on both sides.
    constexpr float Unbounded = 1e9f;
    const float width = viewportWidth > 0 ? viewportWidth : 2 * Unbounded;
    return {-width / 2, 0, width, viewportHeight};
}

Rect ScrollView::ViewportInScene() const {
    return Object().LocalToWorld().BoundsOf(Viewport());
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    normalized_ = {std::clamp(position.x, 0.0f, 1.0f), std::clamp(position.y, 0.0f, 1.0f)};
    PlaceContent();
}

void ScrollView::Update() {
    if (content != nullptr && ContentHeight() != placedHeight_) {
        PlaceContent();
    }
    // The viewport's size is a plain field: a change of it places the content again and is told to
    // the scene, so that what is drawn and touched is cut anew.
    const Vector2 viewport{viewportWidth, viewportHeight};
    if (viewport != cutViewport_) {
        cutViewport_ = viewport;
        PlaceContent();
        GetScene().MarkQueriesStale();
    }
    ScrollWithWheel();
}

void ScrollView::ScrollWithWheel() {
    const Input& input = GetScene().GetInput();
    const float turn = input.Wheel().y;
    if (content == nullptr || turn == 0) {
        return;
    }
    const float overflow = ContentHeight() - viewportHeight;
    const Vector2 mouse = input.MousePosition();
    const Vector3 pointer = GetScene().MainCamera().ScreenToWorld({mouse.x, mouse.y, 0});
    if (overflow <= 0 || !ViewportInScene().Contains({pointer.x, pointer.y})) {
        return;
    }
    // Turned away from the user, the wheel shows what lies above, as in any scrolled list.
    SetVerticalNormalizedPosition(normalized_.y + turn * viewportHeight / 4 / overflow);
}

float ScrollView::ContentHeight() const {
    const auto* layout = content->GetComponent<LayoutElement>();
    return layout != nullptr ? layout->Height() : 0;
}

void ScrollView::PlaceContent() {
    if (content == nullptr) {
        return;
    }
    // The content grows upward from its lower edge, which rests on the view's lower edge at 0; at 1
    // it is lowered until its top edge meets the view's top.
    placedHeight_ = ContentHeight();
    const float overflow = std::max(0.0f, placedHeight_ - viewportHeight);
    auto position = content->LocalPosition();
    position.y = -normalized_.y * overflow;
    content->SetLocalPosition(position);
}

} // namespace bf
