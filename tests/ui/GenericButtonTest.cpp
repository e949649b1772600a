/*
 * Presses buttons with simulated fingers and a simulated mouse, and counts what their targets
 * receive. Input is only queued by the test; a button notices it when the engine steps, so nearly
 * every action is followed by a step before the checks. Buttons share a static press lock and the
 * id of the finger that holds it: the first press takes the lock, and other presses deliver
 * nothing until that finger lifts. The later tests cover hit testing through covering shapes in
 * two and three dimensions, the arguments passed to the target, and the highlight that is drawn.
 */
#include "UiTestScene.h"

#include "platform/Displays.h"
#include "platform/Scene.h"

#include <functional>

namespace bf::test {
namespace {

class GenericButtonTest : public UiTestScene {};

TEST_F(GenericButtonTest, ATouchDeliversWhenItBeginsAndNeverAgainWhileHeldMovedOrLifted) {
    for (const bool canceled : {false, true}) {
        SCOPED_TRACE(canceled ? "canceled" : "ended");
        // The lock and the pressing finger's id are static, so the second pass must not start with
        // what the first one left.
        GenericButton::ResetForTests();
        // The first pass's button is still in the scene at y = 0, so the second one is placed at y
        // = 2, out of its way.
        auto pressed = AddButton(canceled ? "Cancel" : "Ok", {0, canceled ? 2.0f : 0.0f});
        engine.Step();

        TouchDown(1, pressed.object);
        engine.Step();
        EXPECT_EQ(pressed.receiver.count, 1) << "delivered in the frame the touch begins";
        engine.StepFrames(3);
        // The finger leaves the button while still down, which must neither deliver again nor
        // count as a new press.
        engine.input.MoveTouch(1, engine.ScreenPointOf(Vector3{2, -3, 0}));
        engine.StepFrames(2);
        engine.input.EndTouch(1, canceled);
        engine.StepFrames(2);
        EXPECT_EQ(pressed.receiver.count, 1) << "holding, moving off and lifting deliver nothing more";

        EXPECT_FALSE(GenericButton::globaPressLock) << "lifting the finger releases the lock";
        // A new finger id makes this a new touch, so the count goes from 1 to 2.
        TouchDown(2, pressed.object);
        engine.Step();
        EXPECT_EQ(pressed.receiver.count, 2) << "the next tap presses again";
        engine.input.EndTouch(2);
        engine.StepFrames(2);
    }
}

// Hides its button's object when that object's target receives "Pressed": a button that opens a
// screen without buttons of its own (a wait, the "match found" card).
class HidesItsButton : public Component {
public:
    explicit HidesItsButton(GameObject& button) {
        // The handler keeps a reference to the object, which therefore has to outlive this
        // component.
        OnMessage("Pressed", [&button] { button.SetActive(false); });
    }
};

TEST_F(GenericButtonTest, AFingerLiftedWhileNoButtonRanDoesNotSwallowTheNextTap) {
    auto open = AddButton("Open", {0, 0});
    auto next = AddButton("Next", {0, 2});
    next.object.SetActive(false);
    // Added to the target, where the button's message arrives, so the button disappears during the
    // very press that it delivers.
    open.target.AddComponent<HidesItsButton>(open.object);
    engine.Step();
    engine.Tap(open.object);
    EXPECT_EQ(open.receiver.count, 1);
    // No button was there to see the finger lift; the next screen's button comes now, and the
    // next finger lands on it at once.
    next.object.SetActive(true);
    // With the lock still held by the lifted finger, this tap would be swallowed and the count
    // below would stay 0.
    engine.Tap(next.object);
    EXPECT_EQ(next.receiver.count, 1);
    EXPECT_FALSE(GenericButton::globaPressLock);
}

TEST_F(GenericButtonTest, OfTwoFingersLandingInOneFrameOnlyTheButtonWhoseStepRunsFirstDelivers) {
    auto first = AddButton("First", {-1, 0});
    auto second = AddButton("Second", {1, 0});
    engine.Step();

    // The finger on the second button comes first in the platform's order: the order of the steps
    // decides, not the order of the touches.
    TouchDown(7, second.object);
    // Both touches begin before the same step. Finger 7 is queued first, yet First was created
    // first and its step takes the lock for finger 3.
    TouchDown(3, first.object);
    engine.Step();
    EXPECT_EQ(first.receiver.count, 1);
    EXPECT_EQ(second.receiver.count, 0);
    EXPECT_EQ(GenericButton::pressedTouchId, 3);

    // Finger 7 stays down on the second button while the lock becomes free. Only a touch that has
    // just begun may press, so it still delivers nothing.
    engine.input.EndTouch(3);
    engine.StepFrames(2);
    EXPECT_EQ(second.receiver.count, 0) << "a finger that began during the lock never presses later";
}

TEST_F(GenericButtonTest, ASecondFingerDuringAPressDeliversNothingUntilThePressingFingerIsLifted) {
    auto held = AddButton("Held", {-1, 0});
    auto other = AddButton("Other", {1, 0});
    engine.Step();
    TouchDown(1, held.object);
    engine.Step();

    // This finger both lands and lifts while finger 1 holds the lock, so its whole tap is lost
    // rather than kept for later.
    TouchDown(2, other.object);
    engine.Step();
    engine.input.EndTouch(2);
    engine.StepFrames(2);
    EXPECT_EQ(other.receiver.count, 0) << "a tap by another finger";
    EXPECT_TRUE(GenericButton::globaPressLock) << "lifting the other finger keeps the press";

    TouchDown(3, other.object);
    engine.Step();
    EXPECT_EQ(other.receiver.count, 0) << "still locked";
    // Only the finger that took the lock can release it. Finger 3 is still on the other button,
    // but it began during the lock and does not take over.
    engine.input.EndTouch(1);
    engine.Step();
    EXPECT_FALSE(GenericButton::globaPressLock) << "the pressing finger lifted, with finger 3 still down";
    engine.input.EndTouch(3);
    engine.StepFrames(2);

    // Finger 4 begins with the lock free, so it gives the other button its first delivery; the
    // held button stays at the one from finger 1.
    TouchDown(4, other.object);
    engine.Step();
    EXPECT_EQ(other.receiver.count, 1);
    EXPECT_EQ(held.receiver.count, 1);
}

TEST_F(GenericButtonTest, AHeldMouseButtonCountsOnceAndAPressAgainCountsAgain) {
    // Switches the input from touches to the mouse, which the buttons then treat as a finger with
    // the fixed id MouseFingerId.
    engine.scene.GetInput().SetMobile(false);
    auto button = AddButton("Mouse", {0, 0});
    engine.Step();

    engine.input.PressMouse(engine.ScreenPointOf(button.object));
    engine.StepFrames(5);
    EXPECT_EQ(button.receiver.count, 1);
    EXPECT_EQ(GenericButton::pressedTouchId, GenericButton::MouseFingerId);
    EXPECT_TRUE(button.button.lastIsPressed);

    engine.input.ReleaseMouse();
    // The button has to see the released state in a step of its own; only then is the next press a
    // new one.
    engine.Step();
    EXPECT_FALSE(GenericButton::globaPressLock);
    engine.input.PressMouse(engine.ScreenPointOf(button.object));
    engine.StepFrames(3);
    EXPECT_EQ(button.receiver.count, 2);

    engine.input.ReleaseMouse();
    // Released and pressed again with no step in between, now away from the button. The new press
    // must be judged by where it began, so sliding onto the button leaves the count at 2.
    engine.input.PressMouse(engine.ScreenPointOf(Vector3{2, 3, 0}));
    engine.Step();
    engine.input.MoveMouse(engine.ScreenPointOf(button.object));
    engine.StepFrames(3);
    EXPECT_EQ(button.receiver.count, 2) << "a press that began elsewhere and slides on does not count";
}

TEST_F(GenericButtonTest, AHiddenTargetReceivesOnlyWhenTheButtonEnsuresItIsActive) {
    struct Case {
        bool ensureActive;
        bool shownAfter;
        int delivered;
    };
    int index = 0;
    // A plain button leaves its hidden target hidden and delivers nothing. With
    // EnsureTargetIsActive the target is shown first and then gets the message.
    for (const Case c : {Case{false, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(c.ensureActive ? "EnsureTargetIsActive" : "plain");
        // The buttons sit at y = -3 and y = -1, so the second pass does not touch the first one's
        // button. The index is raised before the touch, which gives the fingers the ids 1 and 2.
        auto button = AddButton("Hidden" + std::to_string(index), {0, -3.0f + 2.0f * index});
        ++index;
        button.button.EnsureTargetIsActive = c.ensureActive;
        engine.Step();
        button.target.SetActive(false);

        TouchDown(index, button.object);
        engine.Step();
        EXPECT_EQ(button.target.ActiveSelf(), c.shownAfter);
        EXPECT_EQ(button.receiver.count, c.delivered);
        engine.input.EndTouch(index);
        engine.StepFrames(2);
    }
}

TEST_F(GenericButtonTest, AShapeOnTopHidesTheButtonUnlessItIsOnTheCharacterLayer) {
    struct Case {
        const char* layer;
        int delivered;
    };
    int index = 0;
    for (const Case c : {Case{"Default", 0}, Case{"Character", 1}}) {
        SCOPED_TRACE(c.layer);
        // The two positions, y = -2 and y = 1, are 3 apart while the covers are 2 high, so neither
        // cover reaches the other button.
        auto button = AddButton(std::string("Covered") + c.layer, {0, -2.0f + 3.0f * index});
        auto& cover = engine.scene.CreateObject(std::string("Cover") + c.layer);
        cover.SetLocalPosition(button.object.LocalPosition());
        // The higher draw order puts the cover in front, at the same place as the button. On the
        // Default layer it takes the touch; on the Character layer the hit test looks past it.
        cover.SetDrawOrder(5);
        cover.SetLayer(c.layer);
        cover.AddComponent<BoxShape2D>(Vector2{2, 2});
        engine.Step();

        ++index;
        TouchDown(index, button.object);
        engine.Step();
        EXPECT_EQ(button.receiver.count, c.delivered);
        engine.input.EndTouch(index);
        engine.StepFrames(2);
    }
}

TEST_F(GenericButtonTest, TheArgumentsSetDecideWhatTheTargetReceives) {
    using Accepts = Receiver::Accepts;
    auto& argument = engine.scene.CreateObject("Argument");
    struct Case {
        const char* name;
        bool withObject;
        std::string text;
        Accepts accepts;
    };
    // Each row sets the text, the object, both or neither, and names the one form of the message
    // that the receiver should accept.
    const Case cases[] = {
        {"TextOnly", false, "avatar3", Accepts::Text},
        {"ObjectOnly", true, "", Accepts::Object},
        {"Both", true, "avatar3", Accepts::Both},
        {"Neither", false, "", Accepts::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four buttons lie at the same place, which does no harm because they are dispatched
        // directly and never touched.
        auto button = AddButton(c.name, {0, 0}, c.accepts);
        button.button.broadcastParams = c.text;
        button.button.broadcastParamsObject = c.withObject ? &argument : nullptr;
        engine.Step();
        button.button.SimulateDispatchEvent();
        EXPECT_EQ(button.receiver.count, 1);
        EXPECT_EQ(button.receiver.lastText, c.text);
        EXPECT_EQ(button.receiver.lastObject, c.withObject ? &argument : nullptr);
        // Only a press without arguments writes this line. The loop does not clear the log, so the
        // case that logs has to stay last.
        EXPECT_EQ(engine.platform.log.Contains("broadcastMessage Pressed ["), c.accepts == Accepts::Nothing);
    }
    // Covers all four cases at once: no message reached a receiver that expected another form of
    // it.
    EXPECT_FALSE(engine.platform.log.Contains("wrong type"));
}

TEST_F(GenericButtonTest, WithNeitherArgumentAndNoBroadcastNeededThePressOnlyLogs) {
    auto button = AddButton("Silent", {0, 0});
    // With neither argument set, this flag decides whether the target gets the bare message. The
    // press is logged either way, with the message first and the button's name in brackets.
    button.button.needsBroadcastMessage = false;
    engine.Step();
    TouchDown(1, button.object);
    engine.Step();
    EXPECT_EQ(button.receiver.count, 0);
    EXPECT_EQ(engine.platform.log.Lines().back(), "broadcastMessage Pressed [Silent]");
    EXPECT_TRUE(GenericButton::globaPressLock) << "it still holds the press";
}

TEST_F(GenericButtonTest, SimulateDispatchEventDoesNothingWhileAPressIsInProgress) {
    auto held = AddButton("Held", {-1, 0});
    auto simulated = AddButton("Simulated", {1, 0});
    engine.Step();
    // Dispatches without any finger, so it works while no press holds the lock. The same call is
    // repeated during a press, where the count must not move, and again after it.
    simulated.button.SimulateDispatchEvent();
    EXPECT_EQ(simulated.receiver.count, 1);

    TouchDown(1, held.object);
    engine.Step();
    simulated.button.SimulateDispatchEvent();
    EXPECT_EQ(simulated.receiver.count, 1);

    engine.input.EndTouch(1);
    engine.StepFrames(2);
    simulated.button.SimulateDispatchEvent();
    EXPECT_EQ(simulated.receiver.count, 2);
}

TEST_F(GenericButtonTest, AButtonWithoutAHitShapeFailsAtStartAndNeverReacts) {
    auto& object = engine.scene.CreateObject("Bare");
    auto& target = engine.scene.CreateObject("BareTarget");
    auto& receiver = target.AddComponent<Receiver>();
    auto& button = object.AddComponent<GenericButton>();
    button.target = &target;
    button.broadcastMessage = "Pressed";
    // The button looks for its shape when it starts, in this step, and reports that there is none.
    engine.Step();
    EXPECT_TRUE(engine.platform.log.Contains("Error, the button Bare doesn't contain any collider"));

    // The shape now makes the object touchable, but the check at the start is not repeated, so the
    // button stays dead and does not take the lock either.
    object.AddComponent<BoxShape2D>(Vector2{1, 1});
    engine.Step();
    TouchDown(1, object);
    engine.Step();
    EXPECT_EQ(receiver.count, 0) << "a shape added later does not bring it to life";
    EXPECT_FALSE(GenericButton::globaPressLock);
}

TEST_F(GenericButtonTest, AThreeDimensionalButtonIsPressedThroughARayFromTheMainView) {
    auto& object = engine.scene.CreateObject("Cell");
    object.AddComponent<BoxShape3D>(Vector3{1, 1, 1});
    auto& target = engine.scene.CreateObject("CellTarget");
    auto& receiver = target.AddComponent<Receiver>();
    auto& button = object.AddComponent<GenericButton>();
    button.target = &target;
    button.broadcastMessage = "Pressed";
    // A box nearer the camera hides the cell unless it is on the ignored layer.
    auto& cover = engine.scene.CreateObject("Cover");
    // Same x and y as the cell but 2 units nearer the camera, so the ray towards the cell meets
    // this box first.
    cover.SetLocalPosition({0, 0, -2});
    cover.AddComponent<BoxShape3D>(Vector3{1, 1, 1});
    engine.Step();

    TouchDown(1, object);
    engine.Step();
    EXPECT_EQ(receiver.count, 0);
    engine.input.EndTouch(1);
    // Lets the first finger's lift be seen before finger 2 lands, so that the second result
    // depends on the layer alone.
    engine.StepFrames(2);

    cover.SetLayer("Character");
    TouchDown(2, object);
    engine.Step();
    EXPECT_EQ(receiver.count, 1);
    // The cell reaches only 0.5 from its centre in x and y, so a ray through (2, 2) misses it.
    EXPECT_FALSE(button.CheckPosition(engine.ScreenPointOf(Vector3{2, 2, 0})));
}

// What the last frame drew for a button: its highlight, checked against the colour it was drawn in.
Display::Highlight DrawnState(const HeadlessEngine& engine, const std::string& name) {
    const auto* item = engine.renderer.ItemOf(name);
    if (item == nullptr) {
        // A non-fatal failure, since GoogleTest's fatal checks can only be used in functions that
        // return void. None is returned merely to let the caller go on.
        ADD_FAILURE() << name << " was not drawn";
        return Display::Highlight::None;
    }
    const Colour base = item->display->colour;
    const Colour drawn = item->display->DrawnColour();
    EXPECT_EQ(drawn.a, base.a) << name << ": a highlight never changes the opacity";
    // The flag alone would not prove that anything looks different, so the sums of red, green and
    // blue are compared as well. For the colour used with the mouse, 0.2 + 0.4 + 0.6 = 1.2, hover
    // must give more and pressed less.
    switch (item->display->highlight) {
    case Display::Highlight::Hover:
        EXPECT_GT(drawn.r + drawn.g + drawn.b, base.r + base.g + base.b) << name << " is drawn lighter";
        break;
    case Display::Highlight::Pressed:
        EXPECT_LT(drawn.r + drawn.g + drawn.b, base.r + base.g + base.b) << name << " is drawn darker";
        break;
    case Display::Highlight::None:
        EXPECT_EQ(drawn, base) << name << " is drawn in its own colour";
        break;
    }
    return item->display->highlight;
}

// Two buttons side by side; each step moves the pointer and says how both must be drawn after it.
TEST_F(GenericButtonTest, TheMouseOverAButtonLightensItAndItsPressDarkensItUntilReleased) {
    using H = Display::Highlight;
    engine.scene.GetInput().SetMobile(false);
    auto a = AddButton("A", {-1, 0});
    auto b = AddButton("B", {1, 0});
    for (auto* button : {&a.object, &b.object}) {
        // DrawnState finds a button by what was drawn under its name, so each needs a picture. The
        // channels lie between 0 and 1, which leaves room to become both lighter and darker.
        button->AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{0.2f, 0.4f, 0.6f, 1});
    }
    const Vector2 overA = engine.ScreenPointOf(a.object);
    const Vector2 overB = engine.ScreenPointOf(b.object);
    const Vector2 away = engine.ScreenPointOf(Vector3{0, 3, 0});
    struct Step {
        const char* what;
        std::function<void()> act;
        H a;
        H b;
        int pressesOfA;
    };
    // The rows build on each other: each starts with the pointer and the press that the row before
    // left, so their order matters. The last number is the total of A's presses so far, not those
    // of the row.
    const Step steps[] = {
        {"the mouse comes over A", [&] { engine.input.MoveMouse(overA); }, H::Hover, H::None, 0},
        {"A is pressed: it fires at once and shows pressed", [&] { engine.input.PressMouse(overA); },
         H::Pressed, H::None, 1},
        {"held and slid over B: A stays pressed, B shows nothing", [&] { engine.input.MoveMouse(overB); },
         H::Pressed, H::None, 1},
        {"released over B", [&] { engine.input.ReleaseMouse(); }, H::None, H::Hover, 1},
        {"the mouse leaves", [&] { engine.input.MoveMouse(away); }, H::None, H::None, 1},
        {"a press that began beside the buttons slides over B",
         [&] {
             engine.input.PressMouse(away);
             // This extra step lets the buttons see the press begin beside them. Without it the
             // press and the move would fall into one frame, and B might take it as a press of its
             // own.
             engine.Step();
             engine.input.MoveMouse(overB);
         },
         H::None, H::None, 1},
    };
    engine.Step();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        engine.Step();
        EXPECT_EQ(DrawnState(engine, "A"), step.a);
        EXPECT_EQ(DrawnState(engine, "B"), step.b);
        EXPECT_EQ(a.receiver.count, step.pressesOfA);
    }
}

TEST_F(GenericButtonTest, AFingerShowsItsButtonPressedUntilLiftedAndNeverHovers) {
    auto button = AddButton("Button", {0, 0});
    button.object.AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{0.5f, 0.5f, 0.5f, 1});
    engine.Step();
    TouchDown(1, button.object);
    engine.Step();
    EXPECT_EQ(DrawnState(engine, "Button"), Display::Highlight::Pressed);
    EXPECT_EQ(button.receiver.count, 1) << "it still fires when the touch begins";
    engine.StepFrames(3);
    EXPECT_EQ(DrawnState(engine, "Button"), Display::Highlight::Pressed) << "while the finger stays";
    engine.input.EndTouch(1);
    // After the lift no pointer is left over the button, unlike with a mouse, so the highlight
    // goes to None and not to Hover.
    engine.StepFrames(2);
    EXPECT_EQ(DrawnState(engine, "Button"), Display::Highlight::None)
        << "a lifted finger leaves nothing over it on a phone";

    // A press that hides its own screen: shown again, the button is plain.
    TouchDown(2, button.object);
    engine.Step();
    // Hidden while pressed, so the button does not run when the finger lifts and cannot clear its
    // highlight at that moment. It must be plain in the first frame after it is shown again.
    button.object.SetActive(false);
    engine.input.EndTouch(2);
    engine.StepFrames(2);
    button.object.SetActive(true);
    engine.Step();
    EXPECT_EQ(DrawnState(engine, "Button"), Display::Highlight::None);
}

} // namespace
} // namespace bf::test
