/*
 * Starts the SDL platform in a hidden window and checks the device and screen values it reports,
 * with no scene made and no frame run.
 */
#include "platform/DeviceInfo.h"
#include "platform/Screen.h"
#include "sdl/SdlTestPlatform.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(SdlPlatformTest, TheDesktopReportsItsDisplayAndRendererAndAWholeSafeScreen) {
    test::SdlTestPlatform platform(540, 960);
    const auto& device = platform.sdl->device;
    EXPECT_EQ(device.deviceType, "Desktop");
    // The display's size depends on the video driver, which the environment may name, so no exact
    // figure is expected.
    EXPECT_GT(device.displayWidth, 0);
    EXPECT_GT(device.displayHeight, 0);
    EXPECT_EQ(device.graphicsDeviceName, "software");
    EXPECT_FALSE(device.isMobile);

    const auto& screen = platform.sdl->screen;
    EXPECT_EQ(screen.width, 540);
    EXPECT_EQ(screen.height, 960);
    // Nothing is cut off for notches: the safe area is the full window from its origin.
    EXPECT_EQ(screen.safeArea, (Rect{0, 0, 540, 960}));
    EXPECT_GT(screen.dpi, 0);
}

} // namespace
} // namespace bf
