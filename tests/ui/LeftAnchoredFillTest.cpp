/*
 * Checks that a fill resized by a progress bar keeps its left edge in place: the bar sets the
 * width, and the anchor moves the fill to match in the following step.
 */
#include "ui/LeftAnchoredFill.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/BasicProgressbar.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(LeftAnchoredFill, AProgressBarsFillGrowsAndShrinksFromTheBarsLeftEdge) {
    HeadlessEngine engine;
    auto& bar = engine.scene.CreateObject("Bar");
    bar.SetLocalPosition({3, 1, 0});
    auto& fill = bar.CreateChild("Fill").AddComponent<ImageDisplay>(Vector2{8, 0.5f}, Colour{});
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = &fill;
    auto& anchor = bar.AddComponent<LeftAnchoredFill>();
    anchor.fill = &fill;
    anchor.fullWidth = 8;
    engine.Step();
    // The bar is 8 wide around x 3, so its left edge is at 3 - 4 = -1. At 25 percent the fill is 2
    // wide and has to be centred at 0.
    for (int percent : {25, 100, 0, 60, 140}) {
        SCOPED_TRACE(percent);
        progress.SetProgress(percent);
        engine.Step();
        const float width = fill.Size().x;
        EXPECT_FLOAT_EQ(width, 8.0f * static_cast<float>(std::min(percent, 100)) / 100);
        EXPECT_FLOAT_EQ(fill.Object().Position().x - width / 2, 3 - 4) << "the left edge stays";
        EXPECT_FLOAT_EQ(fill.Object().Position().y, 1);
    }
}

} // namespace
} // namespace bf
