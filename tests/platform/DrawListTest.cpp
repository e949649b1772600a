#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace bf {
namespace {

// A square 2 wide, seen and touchable, at a place and draw order.
GameObject& Tile(GameObject& parent, const std::string& name, Vector3 position, int order = 0) {
    auto& object = parent.CreateChild(name);
    object.SetLocalPosition(position);
    object.SetDrawOrder(order);
    object.AddComponent<ImageDisplay>(Vector2{2, 2}, Colour{});
    object.AddComponent<BoxShape2D>(Vector2{2, 2});
    return object;
}

std::string TouchedAt(HeadlessEngine& engine, Vector2 point) {
    const auto* shape = engine.scene.ShapeAt(point);
    return shape != nullptr ? shape->Object().Name() : "";
}

std::string SeenAt(const HeadlessEngine& engine, Vector2 point) {
    const auto* display = engine.renderer.TopDisplayAt(point);
    return display != nullptr ? display->Object().Name() : "";
}

class Drawing : public testing::Test {
protected:
    HeadlessEngine engine;

    GameObject& Tile(const std::string& name, Vector3 position, int order = 0) {
        return bf::Tile(engine.scene.Root(), name, position, order);
    }
    std::string TouchedAt(Vector2 point) { return bf::TouchedAt(engine, point); }
};

// Each case lays out overlapping tiles; the one drawn on top at the shared point must be the one a
// touch there finds, and the whole stack must be drawn in the reverse of the order it is hit.
TEST(DrawOrder, WhatIsDrawnOnTopIsWhatATouchReaches) {
    struct Case {
        const char* what;
        std::function<void(GameObject& root)> build;
        const char* top;
    };
    const Case cases[] = {
        {"higher draw order wins over scene order",
         [](GameObject& root) {
             Tile(root, "High", {0, 0, 0}, 3);
             Tile(root, "Low", {0.5f, 0, 0}, 1);
         },
         "High"},
        {"nearer the camera wins at equal order",
         [](GameObject& root) {
             Tile(root, "Near", {0, 0, -2});
             Tile(root, "Far", {0.5f, 0, 4});
         },
         "Near"},
        {"later in scene order wins at equal order and depth",
         [](GameObject& root) {
             Tile(root, "First", {0, 0, 0});
             Tile(root, "Second", {0.5f, 0, 0});
         },
         "Second"},
        {"a child drawn at a lower order than its parent lies under it",
         [](GameObject& root) {
             auto& parent = Tile(root, "Parent", {0, 0, 0}, 2);
             Tile(parent, "Child", {0.5f, 0, 0}, 1);
         },
         "Parent"},
        {"depth is the scene depth, through the parent",
         [](GameObject& root) {
             auto& parent = root.CreateChild("Parent");
             parent.SetLocalPosition({0, 0, -3});
             Tile(parent, "Child", {0.5f, 0, 4}); // at z 1: farther than the other
             Tile(root, "Other", {0, 0, 0});
         },
         "Other"},
    };
    for (const auto& c : cases) {
        HeadlessEngine engine;
        c.build(engine.scene.Root());
        engine.Step();

        EXPECT_EQ(TouchedAt(engine, {0.2f, 0}), c.top) << c.what;
        EXPECT_EQ(SeenAt(engine, {0.2f, 0}), c.top) << c.what;
        std::vector<std::string> hitTopFirst;
        for (const auto* shape : engine.scene.ShapesAt({0.2f, 0})) {
            hitTopFirst.push_back(shape->Object().Name());
        }
        auto drawn = engine.renderer.DrawnNames();
        std::reverse(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, hitTopFirst) << c.what;
    }
}

TEST_F(Drawing, HiddenAndDisabledDisplaysAreNotDrawnAndComponentsWithoutAPictureAreLeftOut) {
    auto& shown = Tile("Shown", {0, 0, 0});
    auto& hidden = Tile("Hidden", {0, 0, 0});
    auto& parent = engine.scene.CreateObject("Parent");
    bf::Tile(parent, "UnderHiddenParent", {0, 0, 0});
    auto& disabled = Tile("Disabled", {0, 0, 0});
    auto& empty = engine.scene.CreateObject("Empty");
    empty.SetDrawOrder(-1);
    empty.AddComponent<BoxShape2D>();
    hidden.SetActive(false);
    parent.SetActive(false);
    disabled.GetComponent<ImageDisplay>()->SetEnabled(false);
    engine.Step();
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"Shown"}));
    EXPECT_EQ(TouchedAt({0, 0}), "Disabled") << "its shape still takes touches";
    (void)shown;
}

// Draws at the end of the frame: whatever the frame's steps changed is in the picture of that frame.
TEST_F(Drawing, TheFrameIsDrawnOnceAfterItsStepsHaveRun) {
    struct Spawner : Component {
        std::function<void()> onUpdate;
        void Update() override { onUpdate(); }
    };
    auto& doomed = Tile("Doomed", {0, 0, 0});
    auto& spawner = engine.scene.CreateObject("Spawner").AddComponent<Spawner>();
    spawner.onUpdate = [] {};
    engine.Step();
    ASSERT_TRUE(engine.renderer.Drew("Doomed"));
    const int frames = engine.renderer.FrameCount();

    spawner.onUpdate = [&] {
        engine.scene.Destroy(doomed);
        Tile("Born", {3, 0, 0}).SetDrawOrder(1);
        spawner.onUpdate = [] {};
    };
    engine.Step();
    EXPECT_EQ(engine.renderer.FrameCount(), frames + 1);
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"Born"}));
    EXPECT_EQ(TouchedAt({3, 0}), "Born");
}

TEST_F(Drawing, TheTextBoxIsTheWrapWidthOrTheWidestLineByTheLinesHeight) {
    auto& object = engine.scene.CreateObject("Label");
    auto& text = object.AddComponent<TextDisplay>("ab\nabcd", 1.0f);
    // Fixed metrics: half a font size per character, one font size per line.
    EXPECT_EQ(text.Extent(), (Vector2{2, 2}));
    text.wrapWidth = 5;
    EXPECT_EQ(text.Extent(), (Vector2{5, 2}));
    object.SetLocalPosition({1, 1, 0});
    object.SetLocalScale({2, 1, 1});
    engine.Step();
    ASSERT_EQ(engine.renderer.LastFrame().size(), 1u);
    EXPECT_EQ(DrawList::Bounds(engine.renderer.LastFrame()[0]), (Rect{-4, 0, 10, 2}));
}

} // namespace
} // namespace bf
