#pragma once

#include "platform/Math.h"

#include <vector>

namespace bf {

// Phase of a touch in this frame.
enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// One finger on the screen. Positions are screen pixels, origin at the lower-left corner, y up.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

// The raw pointer state a front end reports for one frame.
struct InputFrame {
    std::vector<Touch> touches;
    bool mouseHeld = false;
    Vector2 mousePosition;
};

// Pointer input as components read it: touches in the platform's order, and the primary mouse
// button went down, is held or went up this frame. On a mobile device the first finger also counts
// as the mouse: the button is held while a finger touches the screen.
class Input {
public:
    // Takes the state of a new frame and works out this frame's button edges.
    void BeginFrame(const InputFrame& frame);

    const std::vector<Touch>& Touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    bool MouseButtonDown() const { return mouseHeld_ && !wasHeld_; }
    bool MouseButtonHeld() const { return mouseHeld_; }
    bool MouseButtonUp() const { return !mouseHeld_ && wasHeld_; }
    Vector2 MousePosition() const { return mousePosition_; }

    // Whether this is a phone or tablet (touch first) rather than a desktop.
    bool IsMobile() const { return mobile_; }
    void SetMobile(bool mobile) { mobile_ = mobile; }

private:
    std::vector<Touch> touches_;
    bool mouseHeld_ = false;
    bool wasHeld_ = false;
    Vector2 mousePosition_;
    bool mobile_ = false;
};

} // namespace bf
