/*
 * Moves the keyboard focus through a fixed layout of buttons and checks which one is focused,
 * pressed and ringed. The fixture builds the layout and steps once; Walk then sends keys and
 * records the focused name after each, so a test reads as a path of letters. Hidden and covered
 * buttons are passed over. Enter goes to the focused button, and the ring is drawn around that
 * button until the focus is lost.
 */
#include "ui/KeyboardFocus.h"
#include "UiTestScene.h"
#include "platform/Displays.h"

namespace bf::test {
namespace {

// Buttons in two rows (A B C over D E), one under a modal and one hidden, with the keyboard focus.
class KeyboardFocusTest : public UiTestScene {
protected:
    KeyboardFocusTest() {
        a.emplace(AddButton("A", {-2, 2}));
        b.emplace(AddButton("B", {0, 2.02f})); // a little higher: still the same row
        c.emplace(AddButton("C", {2, 2}));
        d.emplace(AddButton("D", {-2, -2}));
        e.emplace(AddButton("E", {2, -2}));
        covered.emplace(AddButton("Covered", {0, -4}));
        // The modal spans x -1.5 to 1.5 and y -5.5 to -2.5. That takes in the whole of Covered,
        // while D and E touch it at a corner at most and stay pressable.
        auto& modal = engine.scene.CreateObject("Modal");
        modal.SetLocalPosition({0, -4});
        modal.SetDrawOrder(10);
        modal.AddComponent<BoxShape2D>(Vector2{3, 3});
        hidden.emplace(AddButton("Hidden", {0, 0}));
        hidden->object.SetActive(false);
        focus = &engine.scene.CreateObject("Keyboard").AddComponent<KeyboardFocus>();
        engine.Step();
    }

    // An empty name stands for no focus.
    std::string FocusedName() const {
        return focus->Focused() != nullptr ? focus->Focused()->Object().Name() : "";
    }

    // The names focused after each press of a key.
    std::vector<std::string> Walk(Key key, int presses, Modifiers modifiers = Modifiers::None) {
        std::vector<std::string> names;
        for (int i = 0; i < presses; ++i) {
            engine.PressKey(key, modifiers);
            names.push_back(FocusedName());
        }
        return names;
    }

    // Optional, so that the constructor body can fill them one after the other.
    std::optional<TestButton> a, b, c, d, e, covered, hidden;
    KeyboardFocus* focus = nullptr;
};

TEST_F(KeyboardFocusTest, TabWalksThePressablesInReadingOrderAndShiftTabWalksBack) {
    EXPECT_EQ(Walk(Key::Tab, 6), (std::vector<std::string>{"A", "B", "C", "D", "E", "A"}))
        << "the covered and the hidden buttons are passed over, and the walk wraps";
    // The walk above wrapped round to A, so the first step back wraps the other way, to E.
    EXPECT_EQ(Walk(Key::Tab, 2, Modifiers::Shift), (std::vector<std::string>{"E", "D"}));
}

TEST_F(KeyboardFocusTest, ArrowsMoveToTheNearestPressableInTheirDirection) {
    // Without a focus the direction does not count: Down gives A, not the D below it.
    EXPECT_EQ(Walk(Key::Down, 1), std::vector<std::string>{"A"}) << "the first arrow takes the first";
    // Unlike Tab, arrows do not wrap. The second Right reaches C and the third stays there.
    EXPECT_EQ(Walk(Key::Right, 3), (std::vector<std::string>{"B", "C", "C"})) << "no further right";
    EXPECT_EQ(Walk(Key::Down, 1), std::vector<std::string>{"E"});
    EXPECT_EQ(Walk(Key::Left, 1), std::vector<std::string>{"D"});
    EXPECT_EQ(Walk(Key::Up, 1), std::vector<std::string>{"A"});
}

TEST_F(KeyboardFocusTest, EnterPressesTheFocusedButtonOnlyOnce) {
    engine.PressKey(Key::Enter);
    EXPECT_EQ(a->receiver.count, 0) << "nothing is focused yet";
    // Two Tabs put the focus on B, so a press that went to the first button instead would show up
    // in A's count.
    Walk(Key::Tab, 2);
    engine.PressKey(Key::Enter);
    EXPECT_EQ(b->receiver.count, 1);
    EXPECT_EQ(a->receiver.count + c->receiver.count, 0);
    engine.PressKey(Key::Enter, Modifiers::Control);
    EXPECT_EQ(b->receiver.count, 1) << "Ctrl-Enter is not Enter";
}

TEST_F(KeyboardFocusTest, TheRingIsDrawnAroundTheFocusedButtonAndGoesWithIt) {
    engine.Step();
    EXPECT_FALSE(engine.renderer.Drew("Top")) << "no ring before a focus";
    Walk(Key::Tab, 3); // C, a 1 x 1 square at (2, 2)
    // The middle of each bar, the gap outside the square's edges.
    const float out = 0.5f + FocusRing::Gap + FocusRing::Width / 2;
    for (const Vector2 point :
         {Vector2{2, 2 + out}, Vector2{2, 2 - out}, Vector2{2 - out, 2}, Vector2{2 + out, 2}}) {
        const auto* drawn = engine.renderer.TopDisplayAt(point);
        ASSERT_NE(drawn, nullptr) << point.x << "," << point.y;
        EXPECT_EQ(drawn->Object().Parent()->Name(), "FocusRing");
    }
    EXPECT_EQ(engine.renderer.TopDisplayAt({2, 2}), nullptr) << "the button itself stays uncovered";
    // The square's top edge is at 2 + 0.5 = 2.5, and half a gap above it lies between that edge
    // and the inner side of the bar.
    EXPECT_EQ(engine.renderer.TopDisplayAt({2, 2.5f + FocusRing::Gap / 2}), nullptr) << "nor its edge";

    // Hiding the focused button drops the focus and its place in the walk: the next Tab starts
    // over at A and does not go on to D.
    c->object.SetActive(false); // its screen was left
    engine.Step();
    EXPECT_EQ(FocusedName(), "");
    EXPECT_FALSE(engine.renderer.Drew("Top"));
    EXPECT_EQ(Walk(Key::Tab, 1), std::vector<std::string>{"A"});
}

} // namespace
} // namespace bf::test
