/*
 * Checks components that move or remove their object according to the camera's view or the
 * platform. One holds an object a set distance inside an edge of the view, one moves it to a
 * marker on Android, and one removes it there. The edge tests share the fixture's screen and
 * camera, while the platform tests build a new engine for each case and set the device flag before
 * stepping it.
 */
#include "LayoutFixture.h"

#include "layout/IosExclude.h"
#include "layout/IosInclude.h"
#include "layout/MinMaxStaticHelper.h"
#include "layout/MobileOSPositionAdjuster.h"

namespace bf {
namespace {

using test::ExpectNear;

class Placement : public test::LayoutTest {
protected:
    void SetUp() override {
        // View: left -10, right 10, bottom -5, top 5. The safe area is cut to show it is not used.
        SetScreen(2000, 1000);
        MainCamera().orthographicSize = 5;
        // Measured by this safe area the half view would be 8 by 4, so the limits in the table
        // below would be 7 and 3 instead of 9 and 4.
        engine.platform.screen.safeArea = {200, 100, 1600, 800};
    }

    // The value is the least distance to keep from the edge, and the delay is in seconds; with 0
    // the first step already checks.
    GameObject& Helper(Vector3 start, MinMaxType type, float value, float delay = 0) {
        return Place<MinMaxStaticHelper>(start, [&](MinMaxStaticHelper& helper) {
            helper.StaticType = type;
            helper.StaticValue = value;
            helper.Delay = delay;
        });
    }
};

TEST_F(Placement, MinMaxHelperKeepsObjectsInsideTheirEdgeOfTheFullView) {
    struct Case {
        MinMaxType type;
        Vector3 start;
        Vector3 expected;
    };
    // With a distance of 1 the limits are x −9 and 9, y 4 and −4. An object beyond its limit is
    // put exactly on it, along that axis alone, and Undefined moves nothing even 0.25 from the
    // edge.
    const Case cases[] = {
        {MinMaxType::MinimumLeft, {-9.75f, 1, 2}, {-9, 1, 2}}, // 0.25 inside: moves 0.75 right
        {MinMaxType::MinimumLeft, {-8, 1, 2}, {-8, 1, 2}},     // far enough
        {MinMaxType::MinimumLeft, {-9, 1, 2}, {-9, 1, 2}},     // exactly far enough
        {MinMaxType::MaximumRight, {9.5f, 1, 2}, {9, 1, 2}},
        {MinMaxType::MaximumRight, {12, 1, 2}, {9, 1, 2}}, // outside the view
        {MinMaxType::MinimumTop, {3, 4.9f, 2}, {3, 4, 2}},
        {MinMaxType::MaximumBottom, {3, -5.5f, 2}, {3, -4, 2}},
        {MinMaxType::MaximumBottom, {3, 0, 2}, {3, 0, 2}},
        {MinMaxType::Undefined, {-9.75f, 1, 2}, {-9.75f, 1, 2}},
    };
    std::vector<GameObject*> objects;
    for (const Case& c : cases) {
        objects.push_back(&Helper(c.start, c.type, 1));
    }
    engine.Step();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        ExpectNear(objects[i]->Position(), cases[i].expected);
    }
}

TEST_F(Placement, MinMaxHelperWaitsItsDelayBeforeChecking) {
    auto& object = Helper({-9.75f, 0, 0}, MinMaxType::MinimumLeft, 1, 0.5f);
    // Still short of the 0.5 second delay; the 0.1 added below takes the total to 0.55.
    engine.StepSeconds(0.45);
    ExpectNear(object.Position(), {-9.75f, 0, 0});
    // The camera moves meanwhile; the check measures the view as it is then.
    MainCamera().position.x = 1;
    engine.StepSeconds(0.1);
    // The left edge is now 1 − 10 = −9, so the limit is −8. A view measured at the start would
    // have given −9.
    ExpectNear(object.Position(), {-8, 0, 0});
}

TEST_F(Placement, MobileOSAdjusterTakesTheAndroidMarkerOnlyOnAndroid) {
    struct Case {
        bool android;
        bool marker;
        Vector3 expected;
    };
    for (const Case& c :
         {Case{true, true, {7, 8, 9}}, Case{true, false, {1, 2, 3}}, Case{false, true, {1, 2, 3}}}) {
        SCOPED_TRACE(std::string(c.android ? "Android" : "desktop") +
                     (c.marker ? " with marker" : " without"));
        HeadlessEngine fresh;
        fresh.platform.device.isAndroid = c.android;
        auto& androidMarker = fresh.scene.CreateObject("Android place");
        androidMarker.SetPosition({7, 8, 9});
        auto& iosMarker = fresh.scene.CreateObject("iOS place");
        iosMarker.SetPosition({-7, -8, -9});
        auto& object = fresh.scene.CreateObject("Badge");
        object.SetPosition({1, 2, 3});
        auto& adjuster = object.AddComponent<MobileOSPositionAdjuster>();
        // Set in each case and placed away from both expected positions, so a move to this marker
        // would show, off Android too.
        adjuster.iosPosition = &iosMarker;
        adjuster.androidPosition = c.marker ? &androidMarker : nullptr;
        fresh.Step();
        ExpectNear(object.Position(), c.expected);
    }
}

TEST_F(Placement, IosOnlyObjectsAreRemovedOnAndroidAndKeptElsewhere) {
    for (const bool android : {true, false}) {
        SCOPED_TRACE(android ? "Android" : "desktop");
        HeadlessEngine fresh;
        fresh.platform.device.isAndroid = android;
        // The component sits on the child, so the parent has to survive when the child is removed.
        fresh.scene.CreateObject("iOS only").CreateChild("Button").AddComponent<IosInclude>();
        fresh.scene.CreateObject("Not on iOS").AddComponent<IosExclude>();
        fresh.StepFrames(2);
        EXPECT_EQ(fresh.scene.Find("Button") != nullptr, !android);
        EXPECT_NE(fresh.scene.Find("iOS only"), nullptr);
        // An object with the other component stays on both platforms.
        EXPECT_NE(fresh.scene.Find("Not on iOS"), nullptr);
    }
}

} // namespace
} // namespace bf
