/*
 * Translates SDL controller events into keyboard events that go back into SDL's own queue. Handle
 * is the entry point: device events open and close controllers, buttons map straight to a key, and
 * stick motion passes through MoveAxis, which remembers each axis's lean so that a key event is
 * pushed only when the lean changes. The open controllers sit in a map keyed by joystick instance
 * id, the id that motion and removal events carry.
 */
#include "platform/sdl/SdlGamepad.h"

#include "platform/Log.h"

#include <SDL.h>

#include <string>

namespace bf {

namespace {

// The key a controller's button stands for, or SDLK_UNKNOWN.
SDL_Keycode KeyOfButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return SDLK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return SDLK_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return SDLK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return SDLK_RIGHT;
    case SDL_CONTROLLER_BUTTON_A:
        return SDLK_RETURN;
    case SDL_CONTROLLER_BUTTON_B:
        return SDLK_ESCAPE;
    case SDL_CONTROLLER_BUTTON_START:
        return SDLK_APPLICATION;
    default:
        return SDLK_UNKNOWN;
    }
}

} // namespace

SdlGamepad::SdlGamepad(Log& log) : log_(log) {
    // Remembered so that the destructor gives the subsystem back only if it was really started;
    // SDL counts these starts.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) {
        log_.Write(std::string("Gamepad: controllers are not available (") + SDL_GetError() + ")");
    }
    // Controllers attached before the start arrive as SDL_CONTROLLERDEVICEADDED events too.
}

SdlGamepad::~SdlGamepad() {
    // Handles are closed while the subsystem still runs, so this loop has to stay ahead of
    // SDL_QuitSubSystem.
    for (auto& [id, controller] : controllers_) {
        SDL_GameControllerClose(controller.handle);
    }
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool SdlGamepad::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device "which" is a device index, while for removal, buttons and axes it is
        // an instance id; the two are not interchangeable.
        Open(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        Close(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // A button without a key pushes nothing, yet the event still counts as taken.
        if (const SDL_Keycode key = KeyOfButton(event.cbutton.button); key != SDLK_UNKNOWN) {
            PushKey(key, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (auto found = controllers_.find(event.caxis.which); found != controllers_.end()) {
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                MoveAxis(found->second.x, event.caxis.value, SDLK_LEFT, SDLK_RIGHT);
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                MoveAxis(found->second.y, event.caxis.value, SDLK_UP, SDLK_DOWN);
            }
        }
        return true;
    default:
        return false;
    }
}

void SdlGamepad::Open(int deviceIndex) {
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (handle == nullptr) {
        log_.Write(std::string("Gamepad: cannot open a controller (") + SDL_GetError() + ")");
        return;
    }
    // The device index can shift as devices come and go, so the map uses the instance id, which
    // stays with the device while it is attached.
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    if (controllers_.contains(id)) {
        // SDL_GameControllerOpen counts references: the second open of one device is given back.
        SDL_GameControllerClose(handle);
        return;
    }
    controllers_[id].handle = handle;
    const char* name = SDL_GameControllerName(handle);
    log_.Write(std::string("Gamepad: ") + (name != nullptr ? name : "a controller") +
               " connected (D-pad or stick moves, A presses, B goes back, Start opens the menu)");
}

void SdlGamepad::Close(int instanceId) {
    const auto found = controllers_.find(instanceId);
    if (found == controllers_.end()) {
        return;
    }
    // A key the stick held is let go, so no arrow stays pressed after the controller goes.
    MoveAxis(found->second.x, 0, SDLK_LEFT, SDLK_RIGHT);
    MoveAxis(found->second.y, 0, SDLK_UP, SDLK_DOWN);
    SDL_GameControllerClose(found->second.handle);
    controllers_.erase(found);
    log_.Write("Gamepad: a controller was disconnected");
}

// Between the two thresholds the old lean is kept. With 16000 and 10000, a value of 17000 presses
// the positive key, 12000 changes nothing and 9000 releases it.
void SdlGamepad::MoveAxis(Axis& axis, int value, int negativeKey, int positiveKey) {
    int leaning = axis.leaning;
    if (value <= -PressAt) {
        leaning = -1;
    } else if (value >= PressAt) {
        leaning = 1;
    } else if (value > -ReleaseAt && value < ReleaseAt) {
        leaning = 0;
    }
    if (leaning == axis.leaning) {
        return;
    }
    // The old key goes up before the new one goes down, so a stick thrown from 17000 to -20000
    // between two events never has both arrows of the axis pressed.
    if (axis.leaning != 0) {
        PushKey(axis.leaning < 0 ? negativeKey : positiveKey, false);
    }
    if (leaning != 0) {
        PushKey(leaning < 0 ? negativeKey : positiveKey, true);
    }
    axis.leaning = leaning;
}

// SDL_PushEvent copies the event, so a local one will do. The zeroed fields leave no modifiers and
// no repeat flag set.
void SdlGamepad::PushKey(int key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
}

} // namespace bf
