#include "platform/sdl/SdlGamepad.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

namespace bf {
namespace {

// A controller plugged in while the game runs (SDL's virtual one), its buttons and stick read as keys
// by the frame loop, and unplugged again.
class SdlGamepadTest : public testing::Test {
protected:
    SdlGamepadTest() {
        // SDL drops a controller's input while no window of the program has the keyboard focus,
        // and the tests' hidden window never has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        driver.loop.onKey = [this](const KeyEvent& key) { keys.push_back(key.key); };
        driver.Step();
    }
    ~SdlGamepadTest() override {
        if (joystick != nullptr) {
            SDL_JoystickClose(joystick);
        }
        if (device >= 0) {
            SDL_JoystickDetachVirtual(device);
        }
    }

    void PlugIn() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        ASSERT_TRUE(driver.StepUntil([this] { return platform.sdl->gamepad.Connected() == 1; }));
    }

    // Presses and lets go of a button, then runs frames until the keys it gave have arrived.
    void Press(SDL_GameControllerButton button) {
        const auto before = keys.size();
        SDL_JoystickSetVirtualButton(joystick, button, 1);
        ASSERT_TRUE(driver.StepUntil([&] { return keys.size() > before; })) << "button " << button;
        SDL_JoystickSetVirtualButton(joystick, button, 0);
        driver.Step(2);
    }

    void Lean(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick, axis, value);
        driver.Step(3);
    }

    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    std::vector<Key> keys;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlGamepadTest, TheDPadAndStickMoveAPressesBGoesBackAndPluggingInAndOutWorksAnyTime) {
    PlugIn();
    EXPECT_TRUE(platform.log.Contains("Gamepad: ")) << "its arrival is logged";

    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Press(SDL_CONTROLLER_BUTTON_A);
    Press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Down, Key::Right, Key::Enter, Key::Escape}));

    // The stick presses an arrow once as it leans, not at every small movement, and lets it go as
    // it comes back; a lean that stays between the two thresholds changes nothing.
    keys.clear();
    Lean(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    Lean(SDL_CONTROLLER_AXIS_LEFTX, 31000);
    Lean(SDL_CONTROLLER_AXIS_LEFTX, SdlGamepad::ReleaseAt + 1000);
    EXPECT_TRUE(scene.GetInput().KeyHeld(Key::Right));
    Lean(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_FALSE(scene.GetInput().KeyHeld(Key::Right));
    Lean(SDL_CONTROLLER_AXIS_LEFTY, -32000);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Right, Key::Up}));

    // Unplugged while the stick leans: the arrow is let go, and a new controller works as the first.
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(device);
    device = -1;
    ASSERT_TRUE(driver.StepUntil([this] { return platform.sdl->gamepad.Connected() == 0; }));
    driver.Step(2);
    EXPECT_FALSE(scene.GetInput().KeyHeld(Key::Up));
    EXPECT_TRUE(platform.log.Contains("disconnected"));

    PlugIn();
    keys.clear();
    Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Up}));
}

} // namespace
} // namespace bf
