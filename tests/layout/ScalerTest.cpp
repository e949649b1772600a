/*
 * Checks two components that scale an object by the screen's aspect, width ÷ height. One sets a
 * fixed scale once a threshold is passed; the other runs between two ends in proportion to the
 * aspect and can move the object between two markers as well. Screen and component fields are set
 * before the single step that applies them, then scale, position and log are compared.
 */
#include "LayoutFixture.h"

#include "layout/ConditionalScaler.h"
#include "layout/ProportionalScaler.h"

namespace bf {
namespace {

using test::ExpectNear;

class Scalers : public test::LayoutTest {};

TEST_F(Scalers, ConditionalScalerActsOnlyStrictlyBeyondItsThreshold) {
    struct Case {
        AspectType type;
        float threshold;
        bool scaled;
    };
    // The screen's aspect is 2.
    const Case cases[] = {
        {AspectType::OnAspectGreaterThan, 1.5f, true},  {AspectType::OnAspectGreaterThan, 2, false},
        {AspectType::OnAspectGreaterThan, 2.5f, false}, {AspectType::OnAspectLowerThan, 2.5f, true},
        {AspectType::OnAspectLowerThan, 2, false},      {AspectType::OnAspectLowerThan, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " than " + std::to_string(c.threshold));
        HeadlessEngine fresh;
        fresh.platform.screen.width = 2000;
        fresh.platform.screen.height = 1000;
        auto& object = fresh.scene.CreateObject("Panel");
        // Starting from 2 shows that the component replaces the scale: multiplying would give 1.4
        // instead of 0.7, and an object left alone keeps its 2.
        object.SetLocalScale({2, 2, 2});
        auto& scaler = object.AddComponent<ConditionalScaler>();
        scaler.Type = c.type;
        scaler.AspectVaue = c.threshold;
        scaler.Scale = 0.7f;
        fresh.Step();

        ExpectNear(object.LocalScale(), c.scaled ? Vector3{0.7f, 0.7f, 0.7f} : Vector3{2, 2, 2});
        // The aspect is logged whether or not the scale changes.
        EXPECT_TRUE(fresh.platform.log.Contains("aspect 2"));
    }
}

// The width and height matter only through their ratio; reverse swaps which end of the range gets
// the larger scale and the maxPosition marker.
struct ProportionalCase {
    int width;
    int height;
    bool reverse;
    float scale;
    Vector3 position;
};

// Each parameter runs as a test of its own with a new fixture, so no markers or scales carry over
// between cases.
class ProportionalScaling : public test::LayoutTest, public testing::WithParamInterface<ProportionalCase> {};

// Markers: minPosition at (0, 0, 0), maxPosition at (4, 8, 2); defaults 1.33 ... 1.536, 0.8 ... 1.
TEST_P(ProportionalScaling, ScalesAndMovesInProportionToTheAspect) {
    const ProportionalCase& c = GetParam();
    SetScreen(c.width, c.height);
    auto& low = engine.scene.CreateObject("Low");
    auto& high = engine.scene.CreateObject("High");
    high.SetPosition({4, 8, 2});
    // The start at (9, 9, 9) matches no expected position, so an object that failed to move would
    // be noticed.
    auto& object = Place<ProportionalScaler>({9, 9, 9}, [&](ProportionalScaler& scaler) {
        scaler.ReverseLogic = c.reverse;
        scaler.AdjustPositionAlso = true;
        scaler.minPosition = &low;
        scaler.maxPosition = &high;
    });
    // The z scale of 3 has to survive, as only x and y follow the aspect.
    object.SetLocalScale({1, 1, 3});
    engine.Step();

    ExpectNear(object.LocalScale(), {c.scale, c.scale, 3});
    ExpectNear(object.Position(), c.position);
}

// The ratio is (aspect − 1.33) ÷ 0.206, kept within 0 and 1, and the scale is 0.8 + 0.2 × ratio.
// An aspect of 1.3815 gives 0.0515 ÷ 0.206 = 0.25, so the scale is 0.85 and the position a quarter
// of the way from low to high. Reversed logic uses 1 − ratio, here 0.75, for a scale of 0.95.
INSTANTIATE_TEST_SUITE_P(Aspects, ProportionalScaling,
                         testing::Values(
                             // At or below the narrow end, the equality included.
                             ProportionalCase{1000, 1000, false, 0.8f, {0, 0, 0}},
                             ProportionalCase{1330, 1000, false, 0.8f, {0, 0, 0}},
                             ProportionalCase{1330, 1000, true, 1, {4, 8, 2}},
                             // At or above the wide end.
                             ProportionalCase{1536, 1000, false, 1, {4, 8, 2}},
                             ProportionalCase{2000, 1000, true, 0.8f, {0, 0, 0}},
                             // Half way: 1.433 gives a ratio of 0.103 ÷ 0.206.
                             ProportionalCase{1433, 1000, false, 0.9f, {2, 4, 1}},
                             ProportionalCase{1433, 1000, true, 0.9f, {2, 4, 1}},
                             // A quarter of the way shows which way each logic runs.
                             ProportionalCase{13815, 10000, false, 0.85f, {1, 2, 0.5f}},
                             ProportionalCase{13815, 10000, true, 0.95f, {3, 6, 1.5f}}));

TEST_F(Scalers, ProportionalScalerDebugLinesAndMissingMarkers) {
    SetScreen(1433, 1000);
    auto& object = Place<ProportionalScaler>({5, 6, 7}, [](ProportionalScaler& scaler) {
        scaler.Debug = true;
        scaler.AdjustPositionAlso = true;
    });
    engine.Step();

    const auto lines = engine.platform.log.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "aspect 1.433 scale 1");
    // Only the start of the line is compared, since 0.103 ÷ 0.206 in floating point may print more
    // digits after 0.5.
    EXPECT_EQ(lines[1].rfind("ratio 0.5", 0), 0u) << lines[1];
    EXPECT_TRUE(engine.platform.log.Contains("needs both minPosition and maxPosition"));
    // The scale still applies; the object stays where it was.
    ExpectNear(object.LocalScale(), {0.9f, 0.9f, 1});
    // Asking for a position without markers must skip the move alone, not the scaling.
    ExpectNear(object.Position(), {5, 6, 7});
}

TEST_F(Scalers, ProportionalScalerLeavesPositionAloneUnlessAsked) {
    SetScreen(2000, 1000);
    auto& marker = engine.scene.CreateObject("Marker");
    marker.SetPosition({1, 1, 1});
    // AdjustPositionAlso keeps its default here. Both markers are the same object at (1, 1, 1), so
    // any move at all would end there and show.
    auto& object = Place<ProportionalScaler>({5, 6, 7}, [&](ProportionalScaler& scaler) {
        scaler.minPosition = &marker;
        scaler.maxPosition = &marker;
    });
    engine.Step();
    ExpectNear(object.Position(), {5, 6, 7});
    EXPECT_TRUE(engine.platform.log.Lines().empty());
}

} // namespace
} // namespace bf
