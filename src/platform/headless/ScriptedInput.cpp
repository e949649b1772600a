/*
 * Turns scripted calls into one InputFrame for each NextFrame call. Touches stay in touches_ and
 * step through their phases, mouse_ holds the pointer's state until a call changes it, and once_
 * gathers keys, text, wheel turns and the like for a single frame. Calls made between two frames
 * therefore arrive together in the next one.
 */
#include "platform/headless/ScriptedInput.h"

#include <algorithm>

namespace bf {

void ScriptedInput::BeginTouch(int fingerId, Vector2 screen) {
    touches_.push_back({{fingerId, screen, TouchPhase::Began}, false});
}

void ScriptedInput::MoveTouch(int fingerId, Vector2 screen) {
    for (auto& pending : touches_) {
        if (pending.touch.fingerId == fingerId) {
            pending.touch.position = screen;
            // An unreported touch keeps Began, so its first frame shows a began at the new
            // position, not a move.
            if (pending.reported) {
                pending.touch.phase = TouchPhase::Moved;
            }
        }
    }
}

void ScriptedInput::EndTouch(int fingerId, bool canceled) {
    for (auto& pending : touches_) {
        if (pending.touch.fingerId != fingerId) {
            continue;
        }
        const auto phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        if (pending.reported) {
            pending.touch.phase = phase;
        } else {
            pending.endPending = true;
            pending.endPhase = phase;
        }
    }
}

void ScriptedInput::PressMouse(Vector2 screen) {
    mouse_.mouseHeld = true;
    mouse_.mousePosition = screen;
    mouse_.mouseInside = true;
}

void ScriptedInput::MoveMouse(Vector2 screen) {
    mouse_.mousePosition = screen;
    mouse_.mouseInside = true;
}

void ScriptedInput::ReleaseMouse() {
    mouse_.mouseHeld = false;
}

void ScriptedInput::ClickSecondary(Vector2 screen) {
    once_.secondaryClick = true;
    once_.secondaryClickPosition = screen;
}

void ScriptedInput::KeyDown(Key key, Modifiers modifiers) {
    once_.keys.push_back({key, modifiers, true, false});
}

void ScriptedInput::KeyUp(Key key, Modifiers modifiers) {
    once_.keys.push_back({key, modifiers, false, false});
}

void ScriptedInput::TypeText(const std::string& text) {
    once_.text += text;
}

void ScriptedInput::TurnWheel(Vector2 turn) {
    once_.wheel = once_.wheel + turn;
}

void ScriptedInput::RequestQuit() {
    once_.quit = true;
}

InputFrame ScriptedInput::NextFrame() {
    InputFrame frame = std::move(once_);
    // A moved-from frame may still hold old values, such as the quit flag, which would repeat.
    once_ = {};
    frame.touches.clear();
    frame.mouseHeld = mouse_.mouseHeld;
    frame.mousePosition = mouse_.mousePosition;
    frame.mouseInside = mouse_.mouseInside;
    for (auto& pending : touches_) {
        frame.touches.push_back(pending.touch);
    }
    // Must run before the phases advance: it drops the ends just copied into the frame, while an
    // end set below stays for the next.
    std::erase_if(touches_, [](const Pending& p) {
        return p.touch.phase == TouchPhase::Ended || p.touch.phase == TouchPhase::Canceled;
    });
    for (auto& pending : touches_) {
        pending.reported = true;
        // BeginTouch and EndTouch before one frame: that frame reports Began, Ended is set here,
        // and the second frame reports it and drops the touch.
        pending.touch.phase = pending.endPending ? pending.endPhase : TouchPhase::Stationary;
        pending.endPending = false;
    }
    return frame;
}

} // namespace bf
