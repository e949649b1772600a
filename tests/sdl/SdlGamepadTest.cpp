#include "platform/sdl/SdlGamepad.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "sdl/VirtualGamepad.h"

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
        driver.loop.onKey = [this](const KeyEvent& key) { keys.push_back(key.key); };
        driver.Step();
    }

    void PlugIn() { gamepad.PlugIn(); }

    // Presses and lets go of a button, once the keys it gave have arrived.
    void Press(SDL_GameControllerButton button) {
        const auto before = keys.size();
        gamepad.Press(button, [&] { return keys.size() > before; });
    }

    void Lean(SDL_GameControllerAxis axis, Sint16 value) { gamepad.Lean(axis, value); }

    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    test::VirtualGamepad gamepad{driver, *platform.sdl};
    std::vector<Key> keys;
};

TEST_F(SdlGamepadTest, TheDPadAndStickMoveAPressesBGoesBackStartIsTheMenuAndPluggingInAndOutWorksAnyTime) {
    PlugIn();
    EXPECT_TRUE(platform.log.Contains("Gamepad: ")) << "its arrival is logged";

    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Press(SDL_CONTROLLER_BUTTON_A);
    Press(SDL_CONTROLLER_BUTTON_B);
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Down, Key::Right, Key::Enter, Key::Escape, Key::Menu}));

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
    gamepad.Unplug();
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
