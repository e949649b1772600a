/*
 * Turns each raw input report into the state components query, carrying the previous button state
 * and the held keys from frame to frame.
 */
#include "platform/Input.h"

namespace bf {

void Input::BeginFrame(const InputFrame& frame) {
    // Must precede the overwrite of mouseHeld_: the button edges compare the two.
    wasHeld_ = mouseHeld_;
    touches_ = frame.touches;
    mouseHeld_ = frame.mouseHeld;
    mousePosition_ = frame.mousePosition;
    mouseInside_ = frame.mouseInside;
    if (mobile_ && !touches_.empty()) {
        mouseHeld_ = true;
        mousePosition_ = touches_.front().position;
    }
    keys_ = frame.keys;
    // Applied in order, so a key pressed and released within one frame ends up not held, yet
    // KeyPressed and KeyReleased can both report it.
    for (const auto& event : keys_) {
        if (event.down) {
            held_.insert(event.key);
        } else {
            held_.erase(event.key);
        }
    }
    text_ = frame.text;
    wheel_ = frame.wheel;
    quit_ = frame.quit;
    secondaryClick_ = frame.secondaryClick;
    secondaryClickPosition_ = frame.secondaryClickPosition;
}

bool Input::KeyPressed(Key key, Modifiers modifiers) const {
    for (const auto& event : keys_) {
        if (event.down && event.key == key && event.modifiers == modifiers) {
            return true;
        }
    }
    return false;
}

bool Input::KeyReleased(Key key) const {
    for (const auto& event : keys_) {
        if (!event.down && event.key == key) {
            return true;
        }
    }
    return false;
}

} // namespace bf
