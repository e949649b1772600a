/*
 * Drives a checkbox and a progress bar in a test scene and checks the state they end in. The
 * checkbox fixture wires a real button to the checkbox, so a tap travels from the touch input
 * through the button's "Toggle" message to the checkbox, and a subscribed handler collects the
 * states it reports. The progress bar tests call the component directly and read back the size of
 * the fill image. Objects are built first and stepped once before a test acts on them, except
 * where a bar is set early on purpose.
 */
#include "UiTestScene.h"

#include "platform/Displays.h"
#include "platform/Scene.h"
#include "ui/BasicCheckbox.h"
#include "ui/BasicProgressbar.h"

#include <vector>

namespace bf::test {
namespace {

// A checkbox whose two state objects sit side by side, pressed through a button over it.
class CheckboxTest : public UiTestScene {
protected:
    // The button's target is the box itself, so its message reaches the checkbox on the same
    // object. The two state objects differ in x, which the slide changes, and in z, which it must
    // leave alone. The closing step lets the components start with startChecked already set.
    void Build(bool startChecked) {
        auto& box = engine.scene.CreateObject("Checkbox");
        box.SetLocalPosition({0, 1});
        box.AddComponent<BoxShape2D>(Vector2{2, 1});
        checkbox = &box.AddComponent<BasicCheckbox>();
        unchecked = &box.CreateChild("Off");
        unchecked->SetLocalPosition({-0.5f, 0, 0.1f});
        checked = &box.CreateChild("On");
        checked->SetLocalPosition({0.5f, 0, 0.2f});
        checkbox->objectUnchecked = unchecked;
        checkbox->objectChecked = checked;
        checkbox->IsChecked = startChecked;
        auto& button = box.AddComponent<GenericButton>();
        button.target = &box;
        button.broadcastMessage = "Toggle";
        checkbox->onToggle.Subscribe([this](BasicCheckbox& sender, const CheckboxEventArgs& args) {
            EXPECT_EQ(&sender, checkbox);
            reported.push_back(args.IsChecked);
        });
        engine.Step();
    }

    // Each tap uses a new finger id. The lift comes after the step, so another step has to run
    // before the next tap can press.
    void Tap() {
        TouchDown(++finger, checkbox->Object());
        engine.Step();
        engine.input.EndTouch(finger);
    }

    BasicCheckbox* checkbox = nullptr;
    GameObject* unchecked = nullptr;
    GameObject* checked = nullptr;
    std::vector<bool> reported;
    int finger = 0;
};

TEST_F(CheckboxTest, TheStartStateIsShownWithoutSlideOrEvent) {
    for (const bool startChecked : {false, true}) {
        SCOPED_TRACE(startChecked);
        Build(startChecked);
        EXPECT_EQ(checked->ActiveSelf(), startChecked);
        EXPECT_EQ(unchecked->ActiveSelf(), !startChecked);
        EXPECT_EQ(engine.scene.Tweens().Count(), 0);
        EXPECT_TRUE(reported.empty());
        // The next pass overwrites the fixture's pointers, so the old checkbox is removed here;
        // otherwise two boxes would lie at the same place.
        engine.scene.Destroy(checkbox->Object());
        engine.Step();
    }
}

TEST_F(CheckboxTest, ATapSlidesTheCheckedObjectInFromTheUncheckedPlaceAndReportsTheNewState) {
    Build(false);
    Tap();
    EXPECT_TRUE(checkbox->IsChecked);
    EXPECT_TRUE(checked->ActiveSelf());
    EXPECT_FALSE(unchecked->ActiveSelf());
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_EQ(checked->LocalPosition(), (Vector3{-0.5f, 0, 0.2f})) << "starts at the unchecked x";

    // The slide covers 1 unit in 0.4 s, from x -0.5 to 0.5, so 0.2 s brings it to about 0. The
    // next 0.25 s make 0.45 s in all, past the end, where the position must be exact.
    engine.StepSeconds(0.2);
    EXPECT_NEAR(checked->LocalPosition().x, 0.0f, 0.05f) << "halfway after 0.2 s";
    EXPECT_FLOAT_EQ(checked->LocalPosition().z, 0.2f);
    engine.StepSeconds(0.25);
    EXPECT_EQ(checked->LocalPosition(), (Vector3{0.5f, 0, 0.2f})) << "home after 0.4 s";

    Tap();
    EXPECT_FALSE(checkbox->IsChecked);
    EXPECT_TRUE(unchecked->ActiveSelf());
    EXPECT_EQ(unchecked->LocalPosition(), (Vector3{0.5f, 0, 0.1f})) << "the mirror slide";
    engine.StepSeconds(0.45);
    EXPECT_EQ(unchecked->LocalPosition(), (Vector3{-0.5f, 0, 0.1f}));
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(CheckboxTest, SettingTheStateDirectlyRaisesNoEvent) {
    Build(false);
    // The argument chooses the slide: false switches at once and leaves no tween, true starts one.
    checkbox->doCheck(false);
    EXPECT_TRUE(checked->ActiveSelf());
    EXPECT_EQ(engine.scene.Tweens().Count(), 0);
    checkbox->doUncheck(true);
    EXPECT_TRUE(unchecked->ActiveSelf());
    EXPECT_EQ(engine.scene.Tweens().Count(), 1);
    EXPECT_TRUE(reported.empty());
}

class ProgressbarTest : public UiTestScene {};

TEST_F(ProgressbarTest, TheFillIsThePercentOfTheFullWidthLimitedToAnEmptyAndAFullBar) {
    auto& bar = engine.scene.CreateObject("Bar");
    auto& fill = bar.AddComponent<ImageDisplay>(Vector2{4, 0.5f}, Colour{});
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = &fill;
    engine.Step();

    struct Case {
        int percent;
        float width;
    };
    // The order matters: after -5 has shrunk the fill to 0, 150 must still give 4, and 25 then
    // gives 4 * 25 / 100 = 1. Scaling the current width would leave the bar stuck at 0.
    for (const Case c : {Case{50, 2}, Case{-5, 0}, Case{150, 4}, Case{25, 1}, Case{100, 4}}) {
        SCOPED_TRACE(c.percent);
        progress.SetProgress(c.percent);
        EXPECT_FLOAT_EQ(fill.Size().x, c.width) << "measured from the first size, not the last fill";
        EXPECT_FLOAT_EQ(fill.Size().y, 0.5f);
    }
}

TEST_F(ProgressbarTest, ABarSetBeforeItsFirstFrameTakesItsFullSizeThen) {
    auto& bar = engine.scene.CreateObject("Bar");
    auto& fill = bar.AddComponent<ImageDisplay>(Vector2{3, 1}, Colour{});
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = &fill;
    // An early 0 must not become the remembered full width, or 100 would later give 0 instead of
    // 3.
    progress.SetProgress(0);
    engine.Step();
    progress.SetProgress(100);
    EXPECT_FLOAT_EQ(fill.Size().x, 3);
}

} // namespace
} // namespace bf::test
