/*
 * Polls input once per frame and translates it into start, move and end calls on the dragger.
 * Touches carry their own phase, whereas the mouse reports only whether the button is held, so its
 * phases are worked out by comparing with the previous frame. The null check in Update covers both
 * input handlers.
 */
#include "scrolling/PrivateVelocityBehaviour.h"

#include "platform/Scene.h"
#include "scrolling/EasyVelocityDragger.h"

#include <cmath>

namespace bf {

namespace {

// Drops the fraction towards zero: 12.7 becomes 12 and -3.6 becomes -3.
Vector2 Truncated(Vector2 v) {
    return {std::trunc(v.x), std::trunc(v.y)};
}

} // namespace

PrivateVelocityBehaviour::~PrivateVelocityBehaviour() {
    if (veloDragUtil != nullptr) {
        veloDragUtil->velocityBehaviour = nullptr;
    }
}

void PrivateVelocityBehaviour::Update() {
    if (!active || veloDragUtil == nullptr) {
        return;
    }
    HandleTouches();
    HandleMouse();
    // Runs after both handlers so that the model advances with this frame's input already applied.
    veloDragUtil->ApplyUpdate();
}

void PrivateVelocityBehaviour::FixedUpdate() {
    if (active && veloDragUtil != nullptr) {
        veloDragUtil->ApplyFixedUpdate();
    }
}

void PrivateVelocityBehaviour::HandleTouches() {
    for (const auto& touch : GetScene().GetInput().Touches()) {
        switch (touch.phase) {
        case TouchPhase::Began:
            veloDragUtil->OnDraggingStart(Truncated(touch.position));
            break;
        case TouchPhase::Moved:
            veloDragUtil->OnDragging(Truncated(touch.position));
            break;
        // A touch the system takes away ends the drag too, or it would stay pressed.
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            veloDragUtil->OnDraggingEnd(touch.position);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
}

void PrivateVelocityBehaviour::HandleMouse() {
    const auto& input = GetScene().GetInput();
    const Vector2 position = input.MousePosition();
    if (input.MouseButtonHeld()) {
        if (!wasMousePressed) {
            veloDragUtil->OnDraggingStart(position);
            wasMousePressed = true;
            // Remembering the press position keeps a still pointer quiet: pressed at (10, 10) and
            // held there, nothing more is sent until it reaches, say, (14, 10).
            lastMousePos = position;
        } else if (position.x != lastMousePos.x || position.y != lastMousePos.y) {
            veloDragUtil->OnDragging(position);
            lastMousePos = position;
        }
    } else if (wasMousePressed) {
        // Clearing the flag makes the release reach the dragger once, not on every idle frame.
        wasMousePressed = false;
        veloDragUtil->OnDraggingEnd(position);
    }
}

} // namespace bf
