#pragma once

#include "platform/Input.h"

#include <optional>
#include <string>
#include <vector>

namespace bf {

// Input a test scripts frame by frame. A touch begun now shows as began in the next frame, then
// stationary (or moved, when moved) until it is ended, which shows for one frame as ended. Keys,
// typed text, the wheel and a quit request go into the next frame only.
class ScriptedInput {
public:
    void BeginTouch(int fingerId, Vector2 screen);
    void MoveTouch(int fingerId, Vector2 screen);
    void EndTouch(int fingerId, bool canceled = false);

    void PressMouse(Vector2 screen);
    void MoveMouse(Vector2 screen);
    void ReleaseMouse();
    // A press of the secondary (right) mouse button, seen in the next frame.
    void ClickSecondary(Vector2 screen);

    // A key goes down (or up) in the next frame.
    void KeyDown(Key key, Modifiers modifiers = Modifiers::None);
    void KeyUp(Key key, Modifiers modifiers = Modifiers::None);
    // Text typed in the next frame.
    void TypeText(const std::string& text);
    // A turn of the wheel in the next frame.
    void TurnWheel(Vector2 turn);
    // The next frame asks to quit.
    void RequestQuit();

    // The input of the next frame; advances the touches' phases.
    InputFrame NextFrame();

private:
    struct Pending {
        Touch touch;
        bool reported = false;
        // An end asked for before the touch was ever reported waits one frame behind the began.
        bool endPending = false;
        TouchPhase endPhase = TouchPhase::Ended;
    };
    std::vector<Pending> touches_;
    InputFrame mouse_;
    InputFrame once_;
};

} // namespace bf
