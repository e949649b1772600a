#pragma once

#include <map>

union SDL_Event;
struct _SDL_GameController;

namespace bf {

class Log;

// Game controllers as the keyboard: the D-pad and the left stick are the arrow keys, A is Enter
// (press the focused control), B is Escape (back), Start is the menu key (open the menu). Each controller's
// events become keyboard events in SDL's queue, so every screen's keyboard handling serves a controller
// unchanged. Controllers are opened when they appear and closed when they go, at any time.
class SdlGamepad {
public:
    // How far the stick must lean to press an arrow key, and how far back to release it (a gap, so
    // that a stick resting near the edge does not chatter), out of SDL's 32767.
    static constexpr int PressAt = 16000;
    static constexpr int ReleaseAt = 10000;

    explicit SdlGamepad(Log& log);
    ~SdlGamepad();
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    // Takes a controller's event (turning it into key events); answers false for any other event.
    bool Handle(const SDL_Event& event);

    // How many controllers are open.
    int Connected() const { return static_cast<int>(controllers_.size()); }

private:
    // The stick's lean on one axis as a key: -1 (left or up), 0 or 1.
    struct Axis {
        int leaning = 0;
    };
    struct Controller {
        _SDL_GameController* handle = nullptr;
        Axis x;
        Axis y;
    };

    void Open(int deviceIndex);
    void Close(int instanceId);
    void MoveAxis(Axis& axis, int value, int negativeKey, int positiveKey);
    static void PushKey(int key, bool down);

    Log& log_;
    bool started_ = false;
    std::map<int, Controller> controllers_;
};

} // namespace bf
