#pragma once

#include "platform/Math.h"

#include <array>

namespace bf {

class GameObject;
class Shape2D;

// A ring drawn around something the keyboard has chosen: four bars a little outside a rectangle,
// above everything a screen draws, covering nothing of what they surround. It has no hit shape, so
// touches pass through it.
class FocusRing {
public:
    // Draw order of the bars.
    static constexpr int Order = 30000;
    // Width of the bars, in scene units (about four pixels in the portrait window).
    static constexpr float Width = 0.12f;
    // The gap between the rectangle and the bars, so the ring reads as a frame around a button
    // even where both share a colour's brightness.
    static constexpr float Gap = 0.05f;

    // Builds the hidden ring below a parent.
    FocusRing(GameObject& parent, const char* name, Colour colour);

    // Shows the ring around a scene rectangle; an unchanged rectangle changes nothing in the scene.
    void Surround(const Rect& rect);
    void Hide();

    // The scene rectangle a hit shape covers (around it, when turned).
    static Rect BoundsOf(const Shape2D& shape);

private:
    GameObject* ring_;
    std::array<GameObject*, 4> sides_{};
};

} // namespace bf
