#include "ui/ShrinkToFit.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// The headless metrics make each character half the font size wide: at size 2, one unit.
TEST(ShrinkToFit, OnlyAWordLongerThanTheBoxMakesTheFontSmallerAndOnlyUntilItFits) {
    HeadlessEngine engine;
    auto& label = engine.scene.CreateObject("Label").AddComponent<TextDisplay>("", 2.0f, 6.0f);
    auto& fit = label.Object().AddComponent<ShrinkToFit>();
    fit.text = &label;
    fit.fullSize = 2;
    const struct {
        const char* text;
        float size;
    } cases[] = {
        {"Bo", 2},
        {"Sixsix", 2},                  // exactly the width
        {"Twelve chars", 2},            // two words, each fits on a line of its own
        {"Wingleberry", 2 * 6 / 11.0f}, // one word of 11 units in a box of 6
        {"Al Wingleberry", 2 * 6 / 11.0f},
        {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        label.SetText(c.text);
        engine.Step();
        EXPECT_FLOAT_EQ(label.fontSize, c.size);
        EXPECT_LE(label.Extent().x, 6.0f + 1e-4f);
    }
}

TEST(ShrinkToFit, AOneLineCaptionShrinksToTheWidthGivenAndGrowsBackWhenShorter) {
    HeadlessEngine engine;
    auto& caption = engine.scene.CreateObject("Caption").AddComponent<TextDisplay>("Log in", 1.0f);
    auto& fit = caption.Object().AddComponent<ShrinkToFit>();
    fit.text = &caption;
    fit.fullSize = 1;
    fit.width = 4;
    engine.Step();
    EXPECT_FLOAT_EQ(caption.fontSize, 1) << "3 units wide";
    caption.SetText("Forgot password?");
    engine.Step();
    EXPECT_FLOAT_EQ(caption.fontSize, 0.5f) << "8 units at full size";
    EXPECT_FLOAT_EQ(caption.Extent().x, 4);
    caption.SetText("Back");
    engine.Step();
    EXPECT_FLOAT_EQ(caption.fontSize, 1);
}

} // namespace
} // namespace bf
