/*
 * Checks that a window's place and size come back from the settings as they were written, that one
 * bad or absent value makes the whole geometry unreadable, and which places count as being on the
 * display.
 */
#include "platform/WindowGeometry.h"
#include "platform/headless/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(WindowGeometry, IsRememberedInTheSettingsAndOnlyWholeAndInRangeComesBack) {
    MemorySettingsStore settings;
    EXPECT_FALSE(WindowGeometry::Read(settings));
    const WindowGeometry geometry{-1200, 40, 600, 1000};
    geometry.Write(settings);
    EXPECT_EQ(WindowGeometry::Read(settings), geometry);

    // Only the width is changed, one below and then one above the allowed range, while the other
    // values stay good.
    settings.SetInt("window.width", WindowGeometry::MinimumSize - 1);
    EXPECT_FALSE(WindowGeometry::Read(settings));
    settings.SetInt("window.width", WindowGeometry::MaximumSize + 1);
    EXPECT_FALSE(WindowGeometry::Read(settings));
    // The width is made good again first, so that the text stored for y is the only reason left to
    // refuse.
    settings.SetInt("window.width", 600);
    settings.SetString("window.y", "40");
    EXPECT_FALSE(WindowGeometry::Read(settings)) << "a value of the wrong type";
    settings.DeleteKey("window.y");
    EXPECT_FALSE(WindowGeometry::Read(settings));
}

// A place counts when a useful part of the window is on the display (here 1920x1080 at 0,0).
TEST(WindowGeometry, APlaceCountsOnlyWhenEnoughOfTheWindowIsOnTheDisplay) {
    // The limit is 64 pixels: at x = 1920 - 64 = 1856 there are 64 columns on the display, and one
    // pixel further right leaves 63, too few. The place near 2147483000 checks the far end of the
    // range, where adding the size of 16384 no longer fits a 32-bit int.
    const std::vector<std::pair<WindowGeometry, bool>> cases = {
        {{100, 100, 540, 960}, true},
        {{1920 - 64, 0, 540, 960}, true},
        {{1920 - 63, 0, 540, 960}, false},
        {{-540 + 64, -960 + 64, 540, 960}, true},
        {{-540 + 63, 0, 540, 960}, false},
        {{2000, 100, 540, 960}, false},
        {{2147483000, 2147483000, 16384, 16384}, false},
        {{-2147483000, 0, 16384, 16384}, false},
    };
    for (const auto& [geometry, overlaps] : cases) {
        EXPECT_EQ(geometry.Overlaps(0, 0, 1920, 1080), overlaps) << geometry.x << "," << geometry.y;
    }
}

} // namespace
} // namespace bf
