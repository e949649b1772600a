#pragma once

#include "platform/Input.h"

#include <SDL_events.h>

#include <string>
#include <vector>

namespace bf {

class SdlKeyboard;

// Turns SDL's events into the input of one frame: the left mouse button and the pointer, touches
// with their phases, keys down and up, typed text (also handed to the field being edited, which
// takes Backspace, Enter, Tab and Escape too, so those reach the game only when no field is edited),
// the wheel and the window's close button. Positions are drawable pixels with the origin at the lower-left,
// as the scene expects. The first finger on a touch screen also works as the mouse. A press and release that
// both fall within one frame show as held in that frame and released in the next, so no click is lost.
class SdlInput {
public:
    explicit SdlInput(SdlKeyboard& keyboard) : keyboard_(keyboard) {}

    // Sets the size of the drawable area and how many pixels a window coordinate spans.
    void SetGeometry(int pixelWidth, int pixelHeight, float pixelScale);

    // Takes one event; returns whether it changes what the game sees (input, window size, exposure).
    bool Handle(const SDL_Event& event);

    // The input of the frame from the events taken since the last call; advances the phases.
    InputFrame NextFrame();

    // Whether the window's close button (or the system) asked to quit.
    bool QuitRequested() const { return quit_; }

    // The engine's key for an SDL key (Unknown for keys the game has no name for).
    static Key KeyOf(SDL_Keycode key);
    static Modifiers ModifiersOf(Uint16 modifiers);
    // Whether the window was resized or exposed since the last frame, so it must be drawn again.
    bool WindowChanged() const { return windowChanged_; }
    // Whether a touch, the mouse button or a key is still held (the frame loop keeps running).
    bool Busy() const;

private:
    struct Finger {
        SDL_FingerID id = 0;
        int fingerId = 0;
        Vector2 position;
        bool reported = false;
        bool moved = false;
        bool ended = false;
        bool endReported = false;
    };
    Vector2 ToScene(float windowX, float windowY) const;
    Vector2 FingerToScene(float x, float y) const;
    Finger* FindFinger(SDL_FingerID id);
    void HandleKey(const SDL_KeyboardEvent& key);
    void StartFrameLists();

    SdlKeyboard& keyboard_;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    float pixelScale_ = 1;
    std::vector<Finger> fingers_;
    int nextFinger_ = 0;
    bool mouseHeld_ = false;
    // A release seen in the same frame as the press: reported one frame late.
    bool releasePending_ = false;
    bool pressedThisFrame_ = false;
    Vector2 mouse_;
    // A right-button press since the last frame, and where.
    bool secondaryClick_ = false;
    Vector2 secondaryClickPosition_;
    // The pointer has moved over the window and not left it since.
    bool mouseInside_ = false;
    std::vector<KeyEvent> keys_;
    std::string text_;
    Vector2 wheel_;
    bool quit_ = false;
    bool windowChanged_ = false;
    // Whether the frame handed out has been taken, so the per-frame lists start again.
    bool frameTaken_ = true;
};

} // namespace bf
