/*
 * Each frame a button first looks for a press on its hit shape, then updates the look of its
 * displays. A press takes the static lock, records its finger and a new press number, and delivers
 * the message at once, not on release. The lock is shared, so the button that sees the finger lift
 * may be another than the one pressed. Key handling enters through SimulateDispatchEvent, which
 * respects the lock but does not take it.
 */
#include "ui/GenericButton.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

#include <algorithm>
#include <stdexcept>

namespace bf {

bool GenericButton::globaPressLock = false;
int GenericButton::pressedTouchId = -1;
// Grows with each press and is left alone by ResetForTests: starting again from 0 could make an
// old ownPress_ equal the number of a later press made by another button.
std::uint64_t GenericButton::pressCount_ = 0;

namespace {

// Scene queries never see objects on this layer (the ships being dragged over the buttons).
constexpr const char* IgnoredLayer = "Character";

bool IsFinished(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

} // namespace

void GenericButton::ResetForTests() {
    globaPressLock = false;
    pressedTouchId = -1;
}

void GenericButton::OnFirstActivation() {
    hasCollider_ = Shape2DOf() != nullptr || Shape3DOf() != nullptr;
    if (!hasCollider_) {
        throw std::runtime_error("Error, the button " + Object().Name() + " doesn't contain any collider");
    }
}

void GenericButton::Update() {
    DetectPress();
    ShowState();
}

void GenericButton::DetectPress() {
    const Input& input = GetScene().GetInput();
    // A finger that pressed and is gone no longer holds the lock, even when no button saw it lift
    // (its press opened a screen whose buttons had not run yet): the next tap must not be swallowed.
    if (globaPressLock && pressedTouchId != MouseFingerId &&
        std::none_of(input.Touches().begin(), input.Touches().end(),
                     [](const Touch& touch) { return touch.fingerId == pressedTouchId; })) {
        globaPressLock = false;
    }
    // The mouse is read as held or not held, so lastIsPressed supplies the moment of pressing: a
    // mouse button already held in the previous frame, then dragged onto this button, starts
    // nothing.
    if (!lastIsPressed && hasCollider_) {
        for (const Touch& touch : input.Touches()) {
            // The lock is asked first only because it is cheaper than the scene query.
            if (touch.phase == TouchPhase::Began && !globaPressLock && CheckPosition(touch.position)) {
                Press(touch.fingerId);
                return;
            }
        }
        if (input.TouchCount() == 0 && input.MouseButtonHeld() && !globaPressLock &&
            CheckPosition(input.MousePosition())) {
            Press(MouseFingerId);
            return;
        }
    }
    if (globaPressLock) {
        for (const Touch& touch : input.Touches()) {
            if (IsFinished(touch.phase) && touch.fingerId == pressedTouchId) {
                globaPressLock = false;
            }
        }
    }
    if (!input.MouseButtonHeld()) {
        globaPressLock = false;
    }
    // Skipped in the frame that starts a press, because of the early returns. In the next frame
    // the flag is therefore still false, and it is the lock that keeps a held mouse from pressing
    // again.
    lastIsPressed = input.TouchCount() == 0 && input.MouseButtonHeld();
}

Display::Highlight GenericButton::State() {
    // Only the latest press matches: if button A made press 4 and button B press 5, A's 4 differs
    // from the count and only B looks pressed. The test for 0 keeps out buttons that were never
    // pressed.
    if (globaPressLock && ownPress_ != 0 && ownPress_ == pressCount_) {
        return Display::Highlight::Pressed;
    }
    // Only a mouse hovers: not a finger, and not while a press is held anywhere.
    const Input& input = GetScene().GetInput();
    if (hasCollider_ && !input.IsMobile() && input.MouseInside() && input.TouchCount() == 0 &&
        !input.MouseButtonHeld() && CheckPosition(input.MousePosition())) {
        return Display::Highlight::Hover;
    }
    return Display::Highlight::None;
}

void GenericButton::ShowState() {
    const auto state = State();
    if (state != shown_) {
        Highlight(state);
    }
}

void GenericButton::Highlight(Display::Highlight state) {
    // Kept in step with the displays, since ShowState compares against it and would otherwise skip
    // a needed change after OnHidden.
    shown_ = state;
    for (auto* display : Object().GetComponents<Display>()) {
        display->highlight = state;
    }
}

void GenericButton::OnHidden() {
    // A button that sent its screen away is not shown pressed when the screen comes back.
    Highlight(Display::Highlight::None);
}

void GenericButton::Press(int fingerId) {
    pressedTouchId = fingerId;
    globaPressLock = true;
    // The lock, finger and number are set before delivery, so a handler that calls
    // SimulateDispatchEvent on any button finds the lock taken and delivers nothing more.
    ownPress_ = ++pressCount_;
    dispatchEventEx();
}

Shape2D* GenericButton::Shape2DOf() {
    if (shape2D_ == nullptr) {
        shape2D_ = Object().GetComponent<Shape2D>();
    }
    return shape2D_;
}

BoxShape3D* GenericButton::Shape3DOf() {
    if (shape3D_ == nullptr) {
        shape3D_ = Object().GetComponent<BoxShape3D>();
    }
    return shape3D_;
}

bool GenericButton::CheckPosition(Vector3 screenPosition) {
    Scene& scene = GetScene();
    // A 2D shape takes precedence; the ray is tried only when there is none. Both branches compare
    // objects, not shapes, so a hit on another shape of the same object counts too.
    if (Shape2DOf() != nullptr) {
        const Vector3 point = scene.MainCamera().ScreenToWorld(screenPosition);
        const Shape2D* first = scene.ShapeAt(point.XY(), IgnoredLayer);
        return first != nullptr && &first->Object() == &Object();
    }
    if (Shape3DOf() != nullptr) {
        const Ray ray = scene.ScreenPointToRay(Vector2{screenPosition.x, screenPosition.y});
        const auto hit = scene.Raycast(ray, 200, IgnoredLayer);
        return hit.shape != nullptr && &hit.shape->Object() == &Object();
    }
    return false;
}

void GenericButton::SimulateDispatchEvent() {
    if (globaPressLock) {
        return;
    }
    dispatchEventEx();
}

void GenericButton::dispatchEventEx() {
    // Must come before the active test below, which would otherwise drop the message for a hidden
    // target.
    if (EnsureTargetIsActive && target != nullptr) {
        target->SetActive(true);
    }
    if (target != nullptr && target->ActiveSelf()) {
        dispatchEvent();
    }
}

void GenericButton::dispatchEvent() {
    if (target == nullptr) {
        return;
    }
    // Empty text counts as no argument, so the receiver gets the plain message or the object
    // alone, not an empty string.
    const bool hasText = !broadcastParams.empty();
    if (broadcastParamsObject != nullptr && hasText) {
        target->SendMessageDown(broadcastMessage,
                                GenericButtonParams{broadcastParamsObject, broadcastParams});
    } else if (broadcastParamsObject != nullptr) {
        target->SendMessageDown(broadcastMessage, broadcastParamsObject);
    } else if (hasText) {
        target->SendMessageDown(broadcastMessage, broadcastParams);
    } else {
        GetLog().Write("broadcastMessage " + broadcastMessage + " [" + Object().Name() + "]");
        // Consulted only here: a message with a text or an object is sent whatever this flag says.
        if (needsBroadcastMessage) {
            target->SendMessageDown(broadcastMessage);
        }
    }
}

} // namespace bf
