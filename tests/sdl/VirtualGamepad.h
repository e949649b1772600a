#pragma once

#include "platform/sdl/SdlPlatform.h"
#include "sdl/SdlDriver.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

namespace bf::test {

// SDL's virtual game controller, plugged in while a scene runs on the SDL platform: its buttons and
// stick go through SDL's joystick and controller layers and event queue as a real one's do.
class VirtualGamepad {
public:
    explicit VirtualGamepad(SdlDriver& driver, SdlPlatform& platform) : driver_(driver), platform_(platform) {
        // SDL drops a controller's input while no window of the program has the keyboard focus,
        // and the tests' hidden window never has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    ~VirtualGamepad() { Unplug(); }
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    // Attaches the controller and runs frames until the platform has opened it.
    void PlugIn() {
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        const int before = platform_.gamepad.Connected();
        ASSERT_TRUE(driver_.StepUntil([&] { return platform_.gamepad.Connected() == before + 1; }));
    }

    // Detaches it (the platform sees it go in the next frames).
    void Unplug() {
        if (joystick_ != nullptr) {
            SDL_JoystickClose(joystick_);
            joystick_ = nullptr;
        }
        if (device_ >= 0) {
            SDL_JoystickDetachVirtual(device_);
            device_ = -1;
        }
    }

    // Presses a button and runs frames until what it does has happened, then lets it go.
    void Press(SDL_GameControllerButton button, const std::function<bool()>& arrived) {
        SDL_JoystickSetVirtualButton(joystick_, button, 1);
        ASSERT_TRUE(driver_.StepUntil(arrived)) << "button " << button;
        SDL_JoystickSetVirtualButton(joystick_, button, 0);
        driver_.Step(2);
    }

    // Leans the stick on one axis and runs a few frames.
    void Lean(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
        driver_.Step(3);
    }

private:
    SdlDriver& driver_;
    SdlPlatform& platform_;
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace bf::test
