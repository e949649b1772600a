#pragma once

#include "platform/Math.h"

namespace bf {

struct Screen;

// The scene's main view: an orthographic camera looking along +z. Its aspect follows the screen.
class Camera {
public:
    explicit Camera(const Screen& screen) : screen_(&screen) {}

    Vector3 position{0, 0, -10};
    // Half of the visible height in world units.
    float orthographicSize = 5;
    bool orthographic = true;

    // Screen width divided by height.
    float Aspect() const;

    // The scene point seen at a screen pixel (origin lower-left); z is the camera's own plus depth.
    Vector3 ScreenToWorld(Vector3 screenPoint) const;

    // The screen pixel where a scene point is seen (z of the result is the distance from the camera).
    Vector3 WorldToScreen(Vector3 worldPoint) const;

    const Screen& GetScreen() const { return *screen_; }

private:
    const Screen* screen_;
};

} // namespace bf
