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
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.NextFrame().touches.empty());

    input.BeginTouch(1, {0, 0});
    input.NextFrame();
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Stationary);
    input.MoveTouch(1, {5, 5});
    const auto moved = input.NextFrame().touches.at(0);
    EXPECT_EQ(moved.phase, TouchPhase::Moved);
    EXPECT_EQ(moved.position, (Vector2{5, 5}));
    input.EndTouch(1, true);
    EXPECT_EQ(input.NextFrame().touches.at(0).phase, TouchPhase::Canceled);
}

TEST(Input, MouseEdgesAndTheFirstFingerCountingAsTheMouseOnAPhone) {
    Input input;
    input.BeginFrame({{}, true, {1, 2}});
    EXPECT_TRUE(input.MouseButtonDown());
    input.BeginFrame({{}, true, {1, 2}});
    EXPECT_FALSE(input.MouseButtonDown());
    EXPECT_TRUE(input.MouseButtonHeld());
    input.BeginFrame({});
    EXPECT_TRUE(input.MouseButtonUp());

    input.SetMobile(true);
    input.BeginFrame({{{7, {30, 40}, TouchPhase::Began}}, false, {}});
    EXPECT_TRUE(input.MouseButtonDown());
    EXPECT_EQ(input.MousePosition(), (Vector2{30, 40}));
}

class Queries : public testing::Test {
protected:
    HeadlessEngine engine;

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
    high.Object().SetDrawOrder(-1);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &low) << "a change of order is seen at once";

    auto& near = Box("Near", {0, 0, -1}, 0);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &near);
    auto& later = Box("Later", {0, 0, -1}, 0);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &later);
    EXPECT_EQ(engine.scene.ShapesAt({0.2f, 0}), (std::vector<Shape2D*>{&later, &near, &low, &high}));

    later.Object().SetActive(false);
    near.SetEnabled(false);
    EXPECT_EQ(engine.scene.ShapeAt({0.2f, 0}), &low);
    EXPECT_EQ(engine.scene.ShapeAt({5, 5}), nullptr);
}

// Buttons ask about a touch one after another while other components move things; inside one frame
// they must all get the answer the first one got, or one touch could press two buttons.
TEST_F(Queries, InsideAFrameEveryoneAskingAboutAPointGetsTheSameAnswer) {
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
        cover.Object().SetLocalPosition({5, 5, 0});
    };
    engine.scene.CreateObject("Second").AddComponent<Asker>().step = ask;
    engine.Step();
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
    EXPECT_EQ(engine.scene.ShapeAt({0, 0}, "Character"), &button);
    EXPECT_NE(engine.scene.ShapeAt({0, 0}), &button);
}

TEST_F(Queries, ShapesFollowTheirObjectsPlacement) {
    auto& box = Box("Turned", {3, 3, 0});
    box.Object().SetLocalRotation({0, 0, 45});
    box.Object().SetLocalScale({2, 1, 1});
    EXPECT_EQ(engine.scene.ShapeAt({3, 3}), &box);
    EXPECT_EQ(engine.scene.ShapeAt({4.3f, 4.3f}), &box); // along the stretched, turned axis
    EXPECT_EQ(engine.scene.ShapeAt({3.9f, 2.1f}), nullptr);
    box.Object().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(engine.scene.ShapeAt({3, 3}), nullptr);
}

TEST_F(Queries, ScreenPointsMapThroughTheOrthographicCamera) {
    auto& camera = engine.scene.MainCamera();
    camera.orthographicSize = 10;
    camera.position = {1, 2, -10};
    // A 1080 x 1920 screen: visible height 20, width 11.25.
    const auto centre = camera.ScreenToWorld({540, 960, 0});
    EXPECT_NEAR(centre.x, 1, 1e-5);
    EXPECT_NEAR(centre.y, 2, 1e-5);
    const auto corner = camera.ScreenToWorld({1080, 0, 0});
    EXPECT_NEAR(corner.x, 1 + 5.625, 1e-4);
    EXPECT_NEAR(corner.y, 2 - 10, 1e-4);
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
    EXPECT_NEAR(hit.distance, 11.5f, 1e-4);
    nearObject.SetLayer("Character");
    EXPECT_EQ(engine.scene.Raycast(ray, 200, "Character").shape, &farBox);
    EXPECT_EQ(engine.scene.Raycast(ray, 10, "Character").shape, nullptr);
}

} // namespace
} // namespace bf
