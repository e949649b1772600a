/*
 * Checks how the camera's view is measured and how two components use the screen's shape: one sets
 * the orthographic size, the other pins an object to a corner or edge. A test chooses the screen,
 * the safe area and the camera first, then adds components and usually steps the engine before it
 * compares positions, sizes or log lines. Expected values are worked out by hand from the aspect,
 * width ÷ height, and the camera's position.
 */
#include "LayoutFixture.h"

#include "layout/CameraCorner.h"
#include "layout/CameraExtensions.h"
#include "layout/CameraSizeAdjuster.h"

namespace bf {
namespace {

using test::ExpectNear;

class CameraLayout : public test::LayoutTest {
protected:
    // These four pass the engine's log along because measuring a perspective camera writes a line
    // there, which a test below counts.
    Vector2 Extents() { return CameraExtensions::Extents(MainCamera(), engine.platform.log); }
    Vector2 SafeExtents() { return CameraExtensions::SafeExtents(MainCamera(), engine.platform.log); }
    Vector2 BoundsMin() { return CameraExtensions::BoundsMin(MainCamera(), engine.platform.log); }
    Vector2 BoundsMax() { return CameraExtensions::BoundsMax(MainCamera(), engine.platform.log); }

    GameObject& Corner(Vector3 start, CornerType corner, bool safeArea = false, bool constantUpdate = false) {
        // The settings are filled in after the component is added but before the test steps the
        // engine, so pinning works from the finished values.
        return Place<CameraCorner>(start, [&](CameraCorner& pin) {
            pin.Corner = corner;
            pin.SafeArea = safeArea;
            pin.ConstantUpdate = constantUpdate;
        });
    }
};

TEST_F(CameraLayout, ExtentsAndBoundsFollowTheScreenShapeAroundTheCamera) {
    SetScreen(2000, 1000);
    MainCamera().orthographicSize = 5;
    MainCamera().position = {1, 2, -10};
    engine.platform.screen.safeArea = {100, 50, 1800, 900};

    // The half height is the orthographic size, 5, and the half width is 5 × 2000 ÷ 1000 = 10.
    ExpectNear(Extents(), {10, 5});
    // y = 5 × 900 ÷ 1000, x = 1800 ÷ 900 × y.
    ExpectNear(SafeExtents(), {9, 4.5f});
    // Bounds are the camera's position minus and plus the full extents, 1 − 10 and 2 − 5 here; the
    // cut safe area plays no part.
    ExpectNear(BoundsMin(), {-9, -3});
    ExpectNear(BoundsMax(), {11, 7});
    EXPECT_TRUE(engine.platform.log.Lines().empty());
}

TEST_F(CameraLayout, APerspectiveCameraLogsAndMeasuresFromItsPosition) {
    SetScreen(2000, 1000);
    MainCamera().orthographic = false;
    MainCamera().position = {3, -1, -10};

    ExpectNear(Extents(), {0, 0});
    ExpectNear(SafeExtents(), {0, 0});
    ExpectNear(BoundsMin(), {3, -1});
    ExpectNear(BoundsMax(), {3, -1});
    // One line for each of the four measurements above, so a caller that measures often also logs
    // often.
    EXPECT_EQ(engine.platform.log.Count("Camera is not orthographic!"), 4);
    EXPECT_TRUE(engine.platform.log.Contains("main camera"));

    // Pinned objects end up at the camera position.
    auto& pinned = Corner({0, 0, 4}, CornerType::TOP_RIGHT);
    engine.Step();
    // With zero extents each corner falls on the camera's x and y, while z stays the object's own
    // 4.
    ExpectNear(pinned.Position(), {3, -1, 4});
}

TEST_F(CameraLayout, ASafeAreaWithoutHeightGivesZeroExtentsRatherThanInfinity) {
    SetScreen(2000, 1000);
    engine.platform.screen.safeArea = {0, 0, 2000, 0};
    // The safe aspect would be 2000 ÷ 0 here, so both axes must come out as zero to keep positions
    // finite.
    ExpectNear(SafeExtents(), {0, 0});
}

TEST_F(CameraLayout, SizeAdjusterKeepsTheVisibleWidthWhateverTheScreenShape) {
    struct Case {
        int width;
        int height;
        float size;
    };
    // The size is half of the fixed width 15.36 divided by the aspect: 7.68 ÷ 2 = 3.84, 7.68 ÷
    // 0.75 = 10.24 and 7.68 ÷ 0.5625 = 13.6533.
    for (const Case& c : {Case{2000, 1000, 3.84f}, Case{1536, 2048, 10.24f}, Case{1080, 1920, 13.653333f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // A new engine for each case, so no camera size or adjuster is left over from the one
        // before.
        HeadlessEngine fresh;
        fresh.platform.screen.width = c.width;
        fresh.platform.screen.height = c.height;
        fresh.scene.CreateObject("Camera rig").AddComponent<CameraSizeAdjuster>();
        fresh.Step();

        const Vector2 extents = CameraExtensions::Extents(fresh.scene.MainCamera(), fresh.platform.log);
        EXPECT_NEAR(fresh.scene.MainCamera().orthographicSize, c.size, 1e-4);
        EXPECT_NEAR(extents.x * 2, 15.36f, 1e-4);
        EXPECT_NEAR(extents.y * 2, c.size * 2, 1e-4);
    }
}

TEST_F(CameraLayout, SizeAdjusterHonoursSceneValuesAndRefusesAZeroWidth) {
    SetScreen(2000, 1000);
    auto& adjuster = engine.scene.CreateObject("Camera rig").AddComponent<CameraSizeAdjuster>();
    adjuster.targetScreenWidth = 1000;
    adjuster.pixelsPerUnit = 50;
    engine.Step();
    // 1000 ÷ (2000 ÷ 1000) × 0.5 ÷ 50.
    EXPECT_NEAR(MainCamera().orthographicSize, 5, 1e-5);

    // A width of 0 makes the aspect 0, and the size formula divides by the aspect. The adjuster
    // must log its name with its object's and leave a usable size of 5.
    HeadlessEngine empty;
    empty.platform.screen.width = 0;
    empty.scene.CreateObject("Camera rig").AddComponent<CameraSizeAdjuster>();
    empty.Step();
    EXPECT_EQ(empty.scene.MainCamera().orthographicSize, 5);
    EXPECT_TRUE(empty.platform.log.Contains("CameraSizeAdjuster on Camera rig"));
}

TEST_F(CameraLayout, CornerPlacesEachCornerAndEdgeKeepingZ) {
    SetScreen(2000, 1000);
    MainCamera().orthographicSize = 5;
    MainCamera().position = {1, 2, -10};
    // View: left -9, right 11, bottom -3, top 7.
    struct Case {
        // A plain number, so that the table can also hold 0 and 9, for which the object has to
        // stay at its start.
        int corner;
        Vector3 expected;
    };
    const Vector3 start{0.5f, 0.25f, 3};
    // The edges do not all treat the other axis alike: 5 and 6 also bring y to the camera's 2,
    // while 7 and 8 keep the object's own x of 0.5.
    const Case cases[] = {
        {1, {-9, 7, 3}}, {2, {11, 7, 3}},   {3, {-9, -3, 3}},   {4, {11, -3, 3}}, {5, {-9, 2, 3}},
        {6, {11, 2, 3}}, {7, {0.5f, 7, 3}}, {8, {0.5f, -3, 3}}, {0, start}, // names nothing
        {9, start},                                                         // outside the enumeration
    };
    std::vector<GameObject*> pinned;
    for (const Case& c : cases) {
        pinned.push_back(&Corner(start, static_cast<CornerType>(c.corner)));
    }
    // One step pins all ten objects; they were added in table order, so the index matches each
    // with its case.
    engine.Step();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("corner " + std::to_string(cases[i].corner));
        ExpectNear(pinned[i]->Position(), cases[i].expected);
    }
}

TEST_F(CameraLayout, SafeCornerShrinksBothSidesAroundTheCameraEvenWhenOneSideIsCut) {
    SetScreen(2000, 1000);
    MainCamera().orthographicSize = 5;
    // A notch cuts 200 pixels on the left only.
    engine.platform.screen.safeArea = {200, 0, 1800, 1000};
    auto& topLeft = Corner({}, CornerType::TOP_LEFT, true);
    auto& bottomRight = Corner({}, CornerType::BOTTOM_RIGHT, true);
    auto& unsafe = Corner({}, CornerType::BOTTOM_RIGHT, false);
    engine.Step();
    // The safe half width is 5 × 1800 ÷ 1000 = 9 on both sides of the camera, so the bottom right
    // corner moves in as well, although nothing is cut there. Without the safe area it stays at
    // 10.
    ExpectNear(topLeft.Position(), {-9, 5, 0});
    ExpectNear(bottomRight.Position(), {9, -5, 0});
    ExpectNear(unsafe.Position(), {10, -5, 0});
}

TEST_F(CameraLayout, CornerPinsAgainAtFirstActivationAndOnEachShowOnlyWithConstantUpdate) {
    SetScreen(2000, 1000);
    MainCamera().orthographicSize = 5;
    auto& constant = Corner({}, CornerType::RIGHT, false, true);
    auto& once = Corner({}, CornerType::RIGHT, false, false);
    // Both are hidden before the first step, so their creation and first activation wait until
    // they are shown below.
    constant.SetActive(false);
    once.SetActive(false);
    engine.Step();

    // Showing creates them at once; first activation follows on the next frame.
    constant.SetActive(true);
    once.SetActive(true);
    // Already pinned at 0 + 10 with no step since it was shown.
    ExpectNear(once.Position(), {10, 0, 0});
    MainCamera().position.x = 2;
    engine.Step();
    // First activation pins again with the camera at 2, even for the object without constant
    // update.
    ExpectNear(once.Position(), {12, 0, 0});
    ExpectNear(constant.Position(), {12, 0, 0});

    MainCamera().position.x = 4;
    constant.SetActive(false);
    once.SetActive(false);
    constant.SetActive(true);
    once.SetActive(true);
    engine.Step();
    // Hidden and shown again with the camera at 4, only the constant one follows to 4 + 10; the
    // other keeps the 12 from its first activation.
    ExpectNear(constant.Position(), {14, 0, 0});
    ExpectNear(once.Position(), {12, 0, 0});
}

} // namespace
} // namespace bf
