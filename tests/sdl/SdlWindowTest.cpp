/*
 * Opens a hidden window with a remembered place on the display and another with one beyond it, and
 * compares the geometry each ends up with.
 */
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/SdlContext.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

namespace bf {
namespace {

// The window opens where it was last time when that place is on a display, centred otherwise.
TEST(SdlWindow, OpensWhereItWasWhenThatIsOnADisplay) {
    // The last argument, 0, leaves a video driver already named in the environment in force.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlContext context;
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0) << SDL_GetError();

    SdlWindow::Options options;
    options.visible = false;
    options.remembered = WindowGeometry{display.x + 30, display.y + 20, 400, 500};
    {
        SdlWindow window(options);
        EXPECT_EQ(window.Geometry(), *options.remembered);
    }
    // This starts 500 past the display's right edge, so no part of it can be seen there.
    options.remembered = WindowGeometry{display.x + display.w + 500, display.y, 400, 500};
    SdlWindow elsewhere(options);
    const WindowGeometry opened = elsewhere.Geometry();
    EXPECT_EQ(opened.width, options.width) << "the build's size, not the remembered one";
    EXPECT_EQ(opened.height, options.height);
    EXPECT_TRUE(opened.Overlaps(display.x, display.y, display.w, display.h));
}

} // namespace
} // namespace bf
