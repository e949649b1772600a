/*
 * Scripted input and scene queries are checked here without a window. The input tests either build
 * a frame by hand or take one from ScriptedInput, pass it to Input::BeginFrame and read back the
 * edges, held state and text Input derives by comparing frames. The query tests place shapes in a
 * headless scene and ask what lies at a point or along a ray. Order matters throughout: taking a
 * frame uses up its events, and an answer about a point can depend on whether it is asked during
 * an engine step.
 */
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace bf {
namespace {

TEST(ScriptedInput, ATouchIsBeganThenStationaryOrMovedThenEndedForOneFrame) {
    ScriptedInput input;
    input.BeginTouch(3, {10, 10});
    input.EndTouch(3); // a tap within one frame still shows its began
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Began);
    // The end was scripted before any frame was taken, yet it is held back one frame. A finger
    // therefore reports Began and Ended in separate frames, and is gone in the third.
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.NextFrame().touches.empty());

    input.BeginTouch(1, {0, 0});
    // Takes the frame that carries Began, so the next one can show the resting phase.
    input.NextFrame();
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Stationary);
    input.MoveTouch(1, {5, 5});
    const auto moved = input.NextFrame().touches.at(0);
    EXPECT_EQ(moved.phase, TouchPhase::Moved);
    EXPECT_EQ(moved.position, (Vector2{5, 5}));
    // The second argument ends the touch as Canceled instead of Ended.
    input.EndTouch(1, true);
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Canceled);
}

InputFrame MouseFrame(bool held, Vector2 position = {}) {
    InputFrame frame;
    frame.mouseHeld = held;
    frame.mousePosition = position;
    return frame;
}

InputFrame KeyFrame(std::vector<KeyEvent> keys) {
    InputFrame frame;
    frame.keys = std::move(keys);
    return frame;
}

// Down and up are edges between two frames: held after not held is a down, held twice is only
// held, and not held after held is an up.
TEST(Input, MouseEdgesAndTheFirstFingerCountingAsTheMouseOnAPhone) {
    Input input;
    input.BeginFrame(MouseFrame(true, {1, 2}));
    EXPECT_TRUE(input.MouseButtonDown());
    input.BeginFrame(MouseFrame(true, {1, 2}));
    EXPECT_FALSE(input.MouseButtonDown());
    EXPECT_TRUE(input.MouseButtonHeld());
    // An empty frame has the mouse not held, which reads as a release after the held frame before
    // it.
    input.BeginFrame({});
    EXPECT_TRUE(input.MouseButtonUp());

    input.SetMobile(true);
    InputFrame touched;
    // mouseHeld and mousePosition stay at their defaults, so the press and the position (30, 40)
    // can only come from the touch. Its id is 7, so the finger acting as the mouse need not have
    // id 0.
    touched.touches = {{7, {30, 40}, TouchPhase::Began}};
    input.BeginFrame(touched);
    EXPECT_TRUE(input.MouseButtonDown());
    EXPECT_EQ(input.MousePosition(), (Vector2{30, 40}));
}

TEST(Input, KeysAreHeldFromTheirDownToTheirUpAndPressedWithExactlyTheirModifiers) {
    Input input;
    // The two flags of a key event are down and repeat, in that order.
    input.BeginFrame(KeyFrame({{Key::Tab, Modifiers::Shift, true, false}}));
    EXPECT_TRUE(input.KeyPressed(Key::Tab, Modifiers::Shift));
    EXPECT_FALSE(input.KeyPressed(Key::Tab)) << "Shift-Tab is not Tab";
    // KeyHeld takes no modifiers: Tab counts as held although it went down with Shift.
    EXPECT_TRUE(input.KeyHeld(Key::Tab));

    input.BeginFrame({});
    EXPECT_FALSE(input.KeyPressed(Key::Tab, Modifiers::Shift));
    EXPECT_TRUE(input.KeyHeld(Key::Tab)) << "held across a frame without events";

    input.BeginFrame(KeyFrame({{Key::Tab, Modifiers::Shift, true, true}}));
    EXPECT_TRUE(input.KeyPressed(Key::Tab, Modifiers::Shift)) << "a repeat presses again";

    // A quick tap can go down and up within one frame: pressed, released, not held.
    input.BeginFrame(KeyFrame({{Key::Tab, Modifiers::None, false, false},
                               {CharacterKey('R'), Modifiers::None, true, false},
                               {CharacterKey('r'), Modifiers::None, false, false}}));
    // The release arrives without Shift while the press had it. The key must still be let go, or
    // it would stay held for good once Shift was lifted first.
    EXPECT_TRUE(input.KeyReleased(Key::Tab));
    EXPECT_FALSE(input.KeyHeld(Key::Tab));
    // The down was sent as 'R' and the up as 'r'. CharacterKey gives both the same key, so the
    // case of a letter cannot leave it stuck.
    EXPECT_TRUE(input.KeyPressed(CharacterKey('r')));
    EXPECT_TRUE(input.KeyReleased(CharacterKey('r')));
    EXPECT_FALSE(input.KeyHeld(CharacterKey('r')));
}

TEST(ScriptedInput, KeysTextWheelAndQuitReachOnlyTheNextFrame) {
    ScriptedInput scripted;
    scripted.PressMouse({5, 6});
    scripted.KeyDown(Key::Enter);
    // The two escaped bytes are one character in UTF-8. Text typed in several calls before a frame
    // is joined in call order, and wheel turns are summed: 1 + 2 gives 3.
    scripted.TypeText("h\xC3\xA9");
    scripted.TypeText("!");
    scripted.TurnWheel({0, 1});
    scripted.TurnWheel({0, 2});
    scripted.RequestQuit();
    Input input;
    input.BeginFrame(scripted.NextFrame());
    EXPECT_TRUE(input.KeyPressed(Key::Enter));
    EXPECT_EQ(input.TypedText(), "h\xC3\xA9!");
    EXPECT_EQ(input.Wheel(), (Vector2{0, 3}));
    EXPECT_TRUE(input.QuitRequested());

    // Nothing was scripted since the last frame. Events, text, wheel and quit are gone, while the
    // mouse button and Enter, which were never released, carry over.
    input.BeginFrame(scripted.NextFrame());
    EXPECT_TRUE(input.KeyEvents().empty());
    EXPECT_TRUE(input.TypedText().empty());
    EXPECT_EQ(input.Wheel(), (Vector2{}));
    EXPECT_FALSE(input.QuitRequested());
    EXPECT_TRUE(input.MouseButtonHeld()) << "the pointer state stays";
    EXPECT_TRUE(input.KeyHeld(Key::Enter));
}

class Queries : public testing::Test {
protected:
    HeadlessEngine engine;

    // Makes an object with a 2 x 2 box centred on its position, so a box at x = 0.5 covers x from
    // -0.5 to 1.5. The returned shape is what the queries are compared with by address.
    BoxShape2D& Box(const std::string& name, Vector3 position, int order = 0,
                    const std::string& layer = "Default") {
        auto& object = engine.scene.CreateObject(name);
        object.SetLocalPosition(position);
        object.SetDrawOrder(order);
        object.SetLayer(layer);
        return object.AddComponent<BoxShape2D>(Vector2{2, 2});
    }
};

TEST_F(Queries, TheFirstShapeIsTheTopMostInDrawOrderThenNearestThenLast) {
    auto& low = Box("Low", {0, 0, 0}, 0);
    auto& high = Box("High", {0.5f, 0, 0}, 5);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &high);
    // Low has order 0, so High at -1 now lies beneath it although both still cover the point.
    high.Object().SetDrawOrder(-1);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &low) << "a change of order is seen at once";

    // Same draw order as Low, so depth decides: the smaller z, -1 against 0, counts as nearer.
    auto& near = Box("Near", {0, 0, -1}, 0);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &near);
    // Order and depth both tie with Near, and the shape added last wins.
    auto& later = Box("Later", {0, 0, -1}, 0);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &later);
    // The full list follows the same rules from top to bottom. High comes last because its order
    // is -1, whatever its depth.
    EXPECT_EQ(engine.scene.ShapesAt({0.2f, 0}), (std::vector<Shape2D*>{&later, &near, &low, &high}));

    // An inactive object and a disabled component both drop out of queries, which leaves Low above
    // High.
    later.Object().SetActive(false);
    near.SetEnabled(false);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &low);
    EXPECT_EQ(engine.scene.ShapeAt({5, 5}), nullptr);
}

// Buttons ask about a touch one after another while other components move things; inside one frame
// they must all get the answer the first one got, or one touch could press two buttons.
TEST_F(Queries, InsideAFrameEveryoneAskingAboutAPointGetsTheSameAnswer) {
    // Runs a given function in its Update, so a test can act in the middle of a frame. The objects
    // below are updated in the order they were created: ask, move, ask.
    struct Asker : Component {
        std::function<void()> step;
        void Update() override { step(); }
    };
    auto& under = Box("Under", {0, 0, 0}, 0);
    auto& cover = Box("Cover", {0, 0, 0}, 1);
    std::vector<Shape2D*> answers;
    const auto ask = [&] { answers.push_back(engine.scene.ShapeAt({0, 0})); };
    engine.scene.CreateObject("First").AddComponent<Asker>().step = ask;
    engine.scene.CreateObject("Mover").AddComponent<Asker>().step = [&] {
        // Moves the cover to where it spans 4 to 6 on both axes, well clear of the origin that is
        // being asked about.
        cover.Object().SetLocalPosition({5, 5, 0});
    };
    engine.scene.CreateObject("Second").AddComponent<Asker>().step = ask;
    engine.Step();
    // The second question comes after the move and still gets the cover, because the first answer
    // for that point holds for the rest of the frame.
    EXPECT_EQ(answers, (std::vector<Shape2D*>{&cover, &cover}));

    answers.clear();
    engine.Step();
    EXPECT_EQ(answers, (std::vector<Shape2D*>{&under, &under})) << "the next frame sees the move";
    cover.Object().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(engine.scene.ShapeAt({0, 0}), &cover) << "outside a frame a change is seen at once";
}

TEST_F(Queries, AnExcludedLayerNeverHidesWhatLiesBelow) {
    auto& button = Box("Button", {0, 0, 0});
    Box("Character", {0, 0, 0}, 10, "Character");
    // The last argument names the layer to leave out. The character has order 10 and covers the
    // button, so the plain query on the next line does not return the button.
    EXPECT_EQ(engine.scene.ShapeAt({0, 0}, "Character"), &button);
    EXPECT_NE(engine.scene.ShapeAt({0, 0}), &button);
}

TEST_F(Queries, ShapesFollowTheirObjectsPlacement) {
    auto& box = Box("Turned", {3, 3, 0});
    box.Object().SetLocalRotation({0, 0, 45});
    // The box is now 4 x 2, with its long axis on the diagonal. The offset (1.3, 1.3) lies 1.84
    // along that axis, inside the half length 2. The offset (0.9, -0.9) lies 1.27 across it,
    // outside the half width 1. Without the turn both results would be reversed.
    box.Object().SetLocalScale({2, 1, 1});
    EXPECT_EQ(engine.scene.ShapeAt({3, 3}), &box);
    EXPECT_EQ(engine.scene.ShapeAt({4.3f, 4.3f}), &box); // along the stretched, turned axis
    EXPECT_EQ(engine.scene.ShapeAt({3.9f, 2.1f}), nullptr);
    box.Object().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(engine.scene.ShapeAt({3, 3}), nullptr);
}

TEST_F(Queries, ScreenPointsMapThroughTheOrthographicCamera) {
    auto& camera = engine.scene.MainCamera();
    // This is half the visible height: 10 gives 20 units over 1920 pixels, or 96 pixels per unit.
    camera.orthographicSize = 10;
    camera.position = {1, 2, -10};
    // A 1080 x 1920 screen: visible height 20, width 11.25.
    const auto centre = camera.ScreenToWorld({540, 960, 0});
    EXPECT_NEAR(centre.x, 1, 1e-5);
    EXPECT_NEAR(centre.y, 2, 1e-5);
    // Screen y grows upwards from the bottom edge, so (1080, 0) is the lower right corner and lies
    // half a width and half a height from the camera: (6.625, -8).
    const auto corner = camera.ScreenToWorld({1080, 0, 0});
    EXPECT_NEAR(corner.x, 1 + 5.625, 1e-4);
    EXPECT_NEAR(corner.y, 2 - 10, 1e-4);
    // The tolerance is wider than above because it is in pixels: an error of 1e-4 units is already
    // about 1e-2 pixels.
    const auto back = camera.WorldToScreen(corner);
    EXPECT_NEAR(back.x, 1080, 1e-2);
    EXPECT_NEAR(back.y, 0, 1e-2);
}

TEST_F(Queries, ARayStrikesTheNearestBoxWithinItsReach) {
    auto& farObject = engine.scene.CreateObject("Far");
    farObject.SetLocalPosition({0, 0, 5});
    auto& farBox = farObject.AddComponent<BoxShape3D>();
    auto& nearObject = engine.scene.CreateObject("Near");
    nearObject.SetLocalPosition({0, 0, 2});
    auto& nearBox = nearObject.AddComponent<BoxShape3D>();

    const Ray ray{{0, 0, -10}, {0, 0, 1}};
    const auto hit = engine.scene.Raycast(ray, 200);
    EXPECT_EQ(hit.shape, &nearBox);
    // From z = -10 to the centre at z = 2 is 12. The default box is one unit deep, so its front
    // face is met half a unit earlier.
    EXPECT_NEAR(hit.distance, 11.5f, 1e-4);
    nearObject.SetLayer("Character");
    EXPECT_EQ(engine.scene.Raycast(ray, 200, "Character").shape, &farBox);
    // With the near box left out, the far one begins at distance 14.5, beyond a reach of 10. A
    // miss is reported as a null shape.
    EXPECT_EQ(engine.scene.Raycast(ray, 10, "Character").shape, nullptr);
}

} // namespace
} // namespace bf
