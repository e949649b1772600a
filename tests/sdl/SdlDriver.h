#pragma once

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlFrameLoop.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>

namespace bf::test {

// Plays a scene on the SDL platform as a person would: real SDL events pushed into SDL's queue
// (mouse clicks and drags at objects, touches, keys, typed text), and frames of 1/60 s run by the
// desktop frame loop.
class SdlDriver {
public:
    static constexpr double Frame = 1.0 / 60.0;

    SdlDriver(SdlPlatform& platform, Scene& scene)
        : platform_(platform), scene_(scene), loop(platform, scene) {}

    // The window coordinates where a scene point is seen.
    SDL_Point WindowPointOf(Vector3 world) const {
        const auto screen = scene_.MainCamera().WorldToScreen(world);
        const float scale = platform_.window.PixelScale();
        return {static_cast<int>(screen.x / scale),
                static_cast<int>((static_cast<float>(platform_.screen.height) - screen.y) / scale)};
    }
    SDL_Point WindowPointOf(const GameObject& object) const { return WindowPointOf(object.Position()); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.Frame(Frame);
        }
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / Frame) + 1); }

    // Runs frames until the condition holds, for at most some seconds of wall time.
    bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 5) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Step();
        }
        return true;
    }

    void MouseButton(SDL_Point at, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = at.x;
        event.button.y = at.y;
        SDL_PushEvent(&event);
    }
    void MouseMove(SDL_Point to) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = to.x;
        event.motion.y = to.y;
        SDL_PushEvent(&event);
    }
    // A click: the button goes down in one frame and up in the next.
    void Click(SDL_Point at) {
        MouseMove(at);
        MouseButton(at, true);
        Step();
        MouseButton(at, false);
        Step();
    }
    void Click(const GameObject& object) { Click(WindowPointOf(object)); }

    // A drag with the mouse from one point to another over some frames.
    void Drag(SDL_Point from, SDL_Point to, int frames = 8) {
        MouseMove(from);
        MouseButton(from, true);
        Step();
        for (int i = 1; i <= frames; ++i) {
            MouseMove({from.x + (to.x - from.x) * i / frames, from.y + (to.y - from.y) * i / frames});
            Step();
        }
        MouseButton(to, false);
        Step();
    }

    void Finger(SDL_EventType type, SDL_Point at, SDL_FingerID finger = 1) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(platform_.window.Handle(), &width, &height);
        event.tfinger.x = static_cast<float>(at.x) / static_cast<float>(width);
        event.tfinger.y = static_cast<float>(at.y) / static_cast<float>(height);
        SDL_PushEvent(&event);
    }

    void Key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    // Text as an input method delivers it: one text event per call.
    void Type(const std::string& text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, text.c_str(), sizeof(event.text.text));
        SDL_PushEvent(&event);
    }

private:
    SdlPlatform& platform_;
    Scene& scene_;

public:
    SdlFrameLoop loop;
};

} // namespace bf::test
