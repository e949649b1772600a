#pragma once

#include "platform/Input.h"

#include <optional>
#include <vector>

namespace bf {

// Pointer input a test scripts frame by frame. A touch begun now shows as began in the next frame,
// then stationary (or moved, when moved) until it is ended, which shows for one frame as ended.
class ScriptedInput {
public:
    void BeginTouch(int fingerId, Vector2 screen);
    void MoveTouch(int fingerId, Vector2 screen);
    void EndTouch(int fingerId, bool canceled = false);

    void PressMouse(Vector2 screen);
    void MoveMouse(Vector2 screen);
    void ReleaseMouse();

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
};

} // namespace bf
