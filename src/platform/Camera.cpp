/*
 * Converts between screen pixels and world points for an orthographic view centred on the camera's
 * position. Both directions go through fractions of the screen's width and height, with 0.5, the
 * centre, standing in where a size of zero would mean a division by zero.
 */
#include "platform/Camera.h"

#include "platform/Screen.h"

namespace bf {

float Camera::Aspect() const {
    return screen_->height > 0 ? static_cast<float>(screen_->width) / static_cast<float>(screen_->height)
                               : 1.0f;
}

Vector3 Camera::ScreenToWorld(Vector3 screenPoint) const {
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect();
    const float u = screen_->width > 0 ? screenPoint.x / static_cast<float>(screen_->width) : 0.5f;
    const float v = screen_->height > 0 ? screenPoint.y / static_cast<float>(screen_->height) : 0.5f;
    // Maps u from 0..1 to -1..1: on an 800 by 600 screen with size 5, pixel x 800 gives position.x
    // + 6.67.
    return {position.x + (u * 2 - 1) * halfWidth, position.y + (v * 2 - 1) * halfHeight,
            position.z + screenPoint.z};
}

Vector3 Camera::WorldToScreen(Vector3 worldPoint) const {
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect();
    const float u = halfWidth > 0 ? ((worldPoint.x - position.x) / halfWidth + 1) / 2 : 0.5f;
    const float v = halfHeight > 0 ? ((worldPoint.y - position.y) / halfHeight + 1) / 2 : 0.5f;
    return {u * static_cast<float>(screen_->width), v * static_cast<float>(screen_->height),
            worldPoint.z - position.z};
}

} // namespace bf
