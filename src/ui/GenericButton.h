#pragma once

#include "platform/Component.h"
#include "platform/Displays.h"
#include "platform/Math.h"

#include <cstdint>
#include <string>

namespace bf {

class BoxShape3D;
class GameObject;
class Shape2D;

// The one button widget: when a touch or a mouse press begins on its hit shape it delivers a named
// message, with an optional argument, to a target object and everything below it. One process-wide
// lock lets a finger press at most one button and keeps other presses out until it is lifted.
// The displays of the button's own object show its state: lighter while the mouse is over it (with
// no button held), darker from its press until the finger is lifted or the mouse released.
//
// Receivers register the message with OnMessage: with no argument, OnMessage<std::string> for the
// text argument, OnMessage<GameObject*> for the object argument, or
// OnMessage<GenericButton::GenericButtonParams> for both.
class GenericButton : public Component {
public:
    // The combined argument when both a text and an object are set.
    struct GenericButtonParams {
        GameObject* paramObject = nullptr;
        std::string paramString;
    };

    // The finger id that stands for the mouse.
    static constexpr int MouseFingerId = -100;

    // The object that receives the message.
    GameObject* target = nullptr;
    // Whether a message without any argument is delivered at all.
    bool needsBroadcastMessage = true;
    // The name of the handler to invoke.
    std::string broadcastMessage;
    // Optional text argument.
    std::string broadcastParams;
    // Optional object argument.
    GameObject* broadcastParamsObject = nullptr;
    // Show the target before delivering.
    bool EnsureTargetIsActive = false;

    // At the end of the previous frame there was no touch and the mouse button was held.
    bool lastIsPressed = false;

    // A press is in progress; no button may start another.
    static bool globaPressLock;
    // The finger of the press in progress; MouseFingerId for the mouse, -1 for none yet.
    static int pressedTouchId;

    // Whether a screen position (pixels, with a depth) hits this button and nothing above it.
    bool CheckPosition(Vector3 screenPosition);

    // Delivers the message as a press would, unless a press is in progress.
    void SimulateDispatchEvent();

    // Shows the target if asked, then delivers the message if the target is set and active.
    void dispatchEventEx();

    // Delivers the message with the arguments that are set.
    void dispatchEvent();

    // Clears the shared lock and finger, so that each test starts as a fresh process.
    static void ResetForTests();

protected:
    // Fails, and leaves the button dead, when its object has no hit shape.
    void OnFirstActivation() override;
    // Looks for a new press, maintains the shared lock and shows the button's state.
    void Update() override;
    // Shows the button plain again.
    void OnHidden() override;

private:
    void DetectPress();
    void Press(int fingerId);
    // Pressed (this button made the press in progress), hovered by the mouse, or neither.
    Display::Highlight State();
    void ShowState();
    void Highlight(Display::Highlight state);
    // The object's hit shapes, looked up until found (a press asks for them in every button).
    Shape2D* Shape2DOf();
    BoxShape3D* Shape3DOf();

    bool hasCollider_ = false;
    Shape2D* shape2D_ = nullptr;
    BoxShape3D* shape3D_ = nullptr;
    Display::Highlight shown_ = Display::Highlight::None;
    // The number of the press this button made last (0: none); presses are counted process-wide.
    std::uint64_t ownPress_ = 0;
    static std::uint64_t pressCount_;
};

} // namespace bf
