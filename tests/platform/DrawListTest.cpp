#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The list keeps last frame's order when things only move; moves that pass each other in depth, a
// new draw order, or a depth that is not a number must still come out in the one order.
TEST_F(Drawing, MovesAndOrderChangesReorderDrawingAndTouchingAlike) {
    auto& a = Tile("A", {0, 0, 0});
    auto& b = Tile("B", {0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"A", "B"}));

    a.SetLocalPosition({0, 0, -1});
    engine.Step();
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(TouchedAt({0.2f, 0}), "A");

    b.SetDrawOrder(1);
    engine.Step();
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(TouchedAt({0.2f, 0}), "B");

    b.SetDrawOrder(0);
    b.SetLocalPosition({0.5f, 0, std::nanf("")});
    engine.Step();
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"B", "A"})) << "B stands at depth 0";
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

// A view 4 high and 4 wide at the origin over five rows 2 high (content 10 high), above a
// background that fills the screen.
class ScrolledRows : public testing::Test {
protected:
    HeadlessEngine engine;
    ScrollView* view = nullptr;

    void SetUp() override {
        auto& background = Tile(engine.scene.Root(), "Background", {0, 0, 0}, -10);
        background.GetComponent<ImageDisplay>()->SetSize({40, 40});
        background.GetComponent<BoxShape2D>()->SetSize({40, 40});
        auto& viewObject = engine.scene.CreateObject("View");
        view = &viewObject.AddComponent<ScrollView>();
        view->viewportHeight = 4;
        view->viewportWidth = 4;
        auto& content = viewObject.CreateChild("Content");
        content.AddComponent<LayoutElement>().SetHeight(10);
        view->content = &content;
        for (int row = 0; row < 5; ++row) {
            Tile(content, "Row" + std::to_string(row), {0, 1.0f + 2 * row, 0});
        }
        engine.Step();
    }

    std::vector<std::string> DrawnRows() const {
        std::vector<std::string> rows;
        for (const auto& name : engine.renderer.DrawnNames()) {
            if (name.starts_with("Row")) {
                rows.push_back(name);
            }
        }
        return rows;
    }

    std::string TouchedAt(Vector2 point) { return bf::TouchedAt(engine, point); }
};

TEST_F(ScrolledRows, ARowScrolledOutOfTheViewportIsNeitherDrawnNorPressable) {
    view->SetVerticalNormalizedPosition(0); // the bottom: rows 0 and 1
    engine.Step();
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Row0", "Row1"})) << "Row2 only touches the top edge";
    EXPECT_EQ(TouchedAt({0, 1}), "Row0");
    EXPECT_EQ(TouchedAt({0, 5}), "Background") << "Row2 stands there, out of view";

    view->SetVerticalNormalizedPosition(1); // the top: rows 3 and 4, content lowered by 6
    engine.Step();
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Row3", "Row4"}));
    EXPECT_EQ(TouchedAt({0, -1}), "Background") << "Row2 moved below the view";
    EXPECT_EQ(TouchedAt({0, 3}), "Row4");
}

TEST_F(ScrolledRows, AViewportThatGrowsShowsMoreRowsFromTheNextFrame) {
    view->SetVerticalNormalizedPosition(0);
    engine.Step();
    view->viewportHeight = 6;
    engine.Step();
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Row0", "Row1", "Row2"}));
    EXPECT_EQ(TouchedAt({0, 5}), "Row2");
}

TEST_F(ScrolledRows, APartlyShownRowIsCutToTheViewportForDrawingAndTouching) {
    view->SetVerticalNormalizedPosition(0.5f); // content lowered by 3: Row1 spans -1 to 1, Row3 3 to 5
    engine.Step();
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Row1", "Row2", "Row3"}));
    const auto* row1 = engine.renderer.ItemOf("Row1");
    ASSERT_TRUE(row1 != nullptr && row1->clip.has_value());
    EXPECT_EQ(*row1->clip, (Rect{-2, 0, 4, 4}));
    EXPECT_EQ(TouchedAt({0, 0.5f}), "Row1");
    EXPECT_EQ(TouchedAt({0, -0.5f}), "Background") << "the part cut away";
    EXPECT_EQ(TouchedAt({2.5f, 1.5f}), "Background") << "beside the viewport";
    EXPECT_EQ(engine.renderer.TopDisplayAt({0, -0.5f})->Object().Name(), "Background");
}

TEST_F(ScrolledRows, TheWheelTurnedOverTheViewScrollsItAQuarterViewANotchBetweenItsEnds) {
    const auto screenOf = [&](Vector2 world) {
        const Vector3 screen = engine.scene.MainCamera().WorldToScreen({world.x, world.y, 0});
        return Vector2{screen.x, screen.y};
    };
    const auto turn = [&](Vector2 over, float notches) {
        engine.input.MoveMouse(screenOf(over));
        engine.input.TurnWheel({0, notches});
        engine.Step();
    };
    // At the top (1); the content overflows the view by 6, and a notch moves it by 1.
    turn({0, 2}, -1);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 1 - 1.0f / 6);
    turn({0, 2}, -2);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.5f);
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Row1", "Row2", "Row3"}));
    turn({0, 2}, -20);
    EXPECT_EQ(view->VerticalNormalizedPosition(), 0) << "no further than the bottom";
    turn({0, 2}, 2);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 2.0f / 6) << "away from the user scrolls up";

    // Beside the view or above it, the wheel scrolls nothing.
    for (const Vector2 elsewhere : {Vector2{3, 2}, Vector2{0, 5}, Vector2{0, -1}}) {
        turn(elsewhere, 1);
        EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 2.0f / 6) << elsewhere.x << "," << elsewhere.y;
    }
}

TEST_F(ScrolledRows, AViewInsideAViewIsCutToBoth) {
    auto& inner = engine.scene.Find("Row1")->AddComponent<ScrollView>();
    inner.viewportHeight = 10; // reaches far above the outer viewport
    inner.viewportWidth = 1;
    auto& cell = Tile(*engine.scene.Find("Row1"), "InnerCell", {1, 1, 0}, 1);
    view->SetVerticalNormalizedPosition(0);
    engine.Step();
    const auto* found = engine.renderer.ItemOf("InnerCell");
    ASSERT_TRUE(found != nullptr && found->clip.has_value());
    // The inner view spans x -0.5 to 0.5 and y 3 up; the outer one y 0 to 4.
    EXPECT_EQ(*found->clip, (Rect{-0.5f, 3, 1, 1}));
    EXPECT_EQ(TouchedAt({0.4f, 3.5f}), "InnerCell");
    EXPECT_EQ(TouchedAt({0.4f, 4.5f}), "Background");
    (void)cell;
}

// A query asked after things moved is answered in one pass over the shapes as they stand, without
// placing the list; its answer must be the placed list's at every point, whatever the orders,
// depths, turns, layers and scroll-view cuts.
TEST(DrawOrder, AnswersFoundWithoutPlacingTheListAreThePlacedListsAnswers) {
    HeadlessEngine engine;
    auto& viewObject = engine.scene.CreateObject("View");
    auto& view = viewObject.AddComponent<ScrollView>();
    view.viewportHeight = 3;
    view.viewportWidth = 3;
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 60; ++i) {
        // Spread by a fixed pattern over 8 x 8 units; a third of the tiles lie inside the view.
        auto& parent = i % 3 == 0 ? viewObject : engine.scene.Root();
        auto& tile = Tile(parent, "Tile" + std::to_string(i),
                          {static_cast<float>((i * 37) % 80) / 10 - 4,
                           static_cast<float>((i * 53) % 80) / 10 - 4, static_cast<float>(i % 5) - 2},
                          i % 4);
        tile.SetLocalRotation({0, 0, static_cast<float>((i * 29) % 90)});
        tile.SetLocalScale({0.5f + static_cast<float>(i % 3) * 0.5f, 1, 1});
        if (i % 7 == 0) {
            tile.SetLayer("Character");
        }
        tiles.push_back(&tile);
    }
    engine.Step();
    int found = 0;
    for (int round = 0; round < 3; ++round) {
        // Move some tiles across one another, so the last order found no longer holds.
        for (std::size_t i = 0; i < tiles.size(); i += 4) {
            const Vector3 at = tiles[i]->LocalPosition();
            tiles[i]->SetLocalPosition({-at.x, at.y + 0.7f, -at.z});
            tiles[i]->SetDrawOrder((tiles[i]->DrawOrder() + 2) % 5);
        }
        for (const std::string_view layer : {std::string_view{}, std::string_view{"Character"}}) {
            for (int p = 0; p < 200; ++p) {
                const Vector2 point{static_cast<float>((p * 7) % 90) / 10 - 4.5f,
                                    static_cast<float>((p * 11) % 90) / 10 - 4.5f};
                DrawList unplaced;
                std::vector<DrawList::Entry> shapes;
                std::size_t index = 0;
                for (auto* component : engine.scene.ComponentsInOrder()) {
                    if (dynamic_cast<Shape2D*>(component) != nullptr) {
                        shapes.push_back({component, index});
                    }
                    ++index;
                }
                unplaced.Collect({}, shapes);
                Shape2D* const quick = unplaced.TopShapeAt(point, layer);
                unplaced.PlaceShapes();
                EXPECT_EQ(quick, unplaced.ShapeAt(point, layer)) << "round " << round << " point " << p;
                found += quick != nullptr ? 1 : 0;
            }
        }
    }
    EXPECT_GT(found, 300) << "most points should reach some tile";
}

} // namespace
} // namespace bf
