/*
 * Builds the game scene on the SDL test platform, runs ten frames and saves the redrawn window as
 * a PNG to look at; it asserts nothing.
 */
#include "app/GameScene.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlFrameLoop.h"
#include "SdlTestPlatform.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(ScreenshotProbe, Start) {
    // Static UI state from earlier tests must go before the scene is built.
    GenericButton::ResetForTests();
    NavigationMain::ResetForTests();
    TextInputBehaviour::ResetForTests();
    test::SdlTestPlatform platform;
    Scene scene(platform.Services());
    GameScene game(scene);
    SdlFrameLoop loop(*platform.sdl, scene);
    for (int i = 0; i < 10; ++i) loop.Frame(1.0 / 60);
    loop.Redraw();
    platform.sdl->window.SavePng("/tmp/start.png");
}

} // namespace
} // namespace bf
