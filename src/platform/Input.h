#pragma once

#include "platform/Keys.h"
#include "platform/Math.h"

#include <set>
#include <string>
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

// The raw input a front end reports for one frame: the pointer state, the key events and typed text
// since the last frame in the order they came, the wheel's turn and whether the user asked to quit.
struct InputFrame {
    std::vector<Touch> touches;
    bool mouseHeld = false;
    Vector2 mousePosition;
    // Whether the mouse pointer is over the window (it has moved there and not left since).
    bool mouseInside = false;
    std::vector<KeyEvent> keys;
    // UTF-8 text typed since the last frame (what the keys typed after layout and composition).
    std::string text;
    // Wheel turn since the last frame: y positive away from the user (scroll up), x to the right.
    Vector2 wheel;
    // The window was asked to close.
    bool quit = false;
    // The secondary (right) mouse button went down since the last frame, and where.
    bool secondaryClick = false;
    Vector2 secondaryClickPosition;
};

// Input as components read it: touches in the platform's order, and the primary mouse button went
// down, is held or went up this frame; the keys of the frame, typed text, the wheel and a quit
// request. On a mobile device the first finger also counts as the mouse: the button is held while a
// finger touches the screen.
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
    // Whether the mouse pointer is over the window (a finger never is).
    bool MouseInside() const { return mouseInside_; }

    // The key events of this frame, in order.
    const std::vector<KeyEvent>& KeyEvents() const { return keys_; }
    // Whether the key went down this frame (a repeat counts) with exactly these modifiers held.
    bool KeyPressed(Key key, Modifiers modifiers = Modifiers::None) const;
    // Whether the key is held at the end of this frame's events.
    bool KeyHeld(Key key) const { return held_.contains(key); }
    // Whether the key came up this frame.
    bool KeyReleased(Key key) const;
    // UTF-8 text typed this frame.
    const std::string& TypedText() const { return text_; }
    // The wheel's turn this frame.
    Vector2 Wheel() const { return wheel_; }
    // Whether the user asked to quit this frame.
    bool QuitRequested() const { return quit_; }
    // Whether the secondary (right) mouse button went down this frame, and where.
    bool SecondaryClicked() const { return secondaryClick_; }
    Vector2 SecondaryClickPosition() const { return secondaryClickPosition_; }

    // Whether this is a phone or tablet (touch first) rather than a desktop.
    bool IsMobile() const { return mobile_; }
    void SetMobile(bool mobile) { mobile_ = mobile; }

private:
    std::vector<Touch> touches_;
    bool mouseHeld_ = false;
    bool wasHeld_ = false;
    Vector2 mousePosition_;
    bool mouseInside_ = false;
    bool mobile_ = false;
    std::vector<KeyEvent> keys_;
    std::set<Key> held_;
    std::string text_;
    Vector2 wheel_;
    bool quit_ = false;
    bool secondaryClick_ = false;
    Vector2 secondaryClickPosition_;
};

} // namespace bf
