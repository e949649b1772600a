/*
 * Checks two wave layers that swing in opposite directions over a board while one fades in as the
 * other fades out. Both follow one periodic swell: at each moment their drifts are opposite and
 * their opacities add up to the set total. The tests jump straight to chosen times in a single
 * frame, or run small frames and check the limits throughout. Offsets are measured from where the
 * layers were first placed.
 */
#include "decor/WaterShimmer.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// A board's water with its two wave layers placed off the origin, as the scene places them.
struct Water {
    // All members are built before this body runs, so Layer can already use the board and the rest
    // position declared below.
    Water() {
        shimmer.WavesA = &Layer("WavesA");
        shimmer.WavesB = &Layer("WavesB");
        shimmer.period = 4;
        shimmer.drift = 0.2f;
        shimmer.opacity = 0.5f;
    }

    ImageDisplay& Layer(const char* name) {
        auto& layer = board.CreateChild(name);
        layer.SetLocalPosition(rest);
        return layer.AddComponent<ImageDisplay>(Vector2{13, 13}, Colour{}, name);
    }

    Vector3 Offset(const ImageDisplay& layer) const { return layer.Object().LocalPosition() - rest; }

    const Vector3 rest{1.5f, -2.5f, 0.5f};
    // The engine must stay above the board and the shimmer, which are references into its scene.
    HeadlessEngine engine;
    GameObject& board = engine.scene.CreateObject("Board");
    WaterShimmer& shimmer = board.AddComponent<WaterShimmer>();
};

TEST(WaterShimmer, TheLayersCrossFadeAndDriftApartWithinTheirLimitsAndComeBackEachPeriod) {
    struct Case {
        double at;
        float alphaA;
        float driftA;
    };
    // At a quarter swell layer A is at its brightest and furthest right, B faded out and furthest left.
    for (const Case& c : {Case{0.001, 0.25f, 0}, Case{1, 0.5f, 0.2f}, Case{2, 0.25f, 0}, Case{3, 0, -0.2f},
                          Case{4, 0.25f, 0}, Case{41, 0.5f, 0.2f}}) {
        SCOPED_TRACE(c.at);
        // Each case starts from zero and gets there in one frame, so the result must depend on
        // elapsed time, not on the number of frames. 41 seconds is ten periods of 4 plus 1, hence
        // the same values as at 1.
        Water water;
        water.engine.Step(c.at);
        const auto& a = *water.shimmer.WavesA;
        const auto& b = *water.shimmer.WavesB;
        // Opacity swings about half of 0.5: 0.25 at rest, 0.5 at the peak, 0 at the trough.
        EXPECT_NEAR(a.colour.a, c.alphaA, 1e-3);
        EXPECT_NEAR(a.colour.a + b.colour.a, 0.5f, 1e-5) << "together the layers keep one brightness";
        EXPECT_NEAR(water.Offset(a).x, c.driftA, 1e-3);
        EXPECT_NEAR(water.Offset(b).x, -c.driftA, 1e-3);
    }
}

// Lets one setup serve both the plain test, which makes a Water per case, and fixture tests.
class WaterTest : public testing::Test, protected Water {};

TEST_F(WaterTest, MovesFromFrameToFrameAroundWhereTheSceneLaidItAndNeverFurtherThanTheDrift) {
    engine.Step();
    Vector3 previous = Offset(*shimmer.WavesA);
    int moved = 0;
    for (int frame = 0; frame < 600; ++frame) {
        engine.Step(1.0 / 60);
        for (const ImageDisplay* layer : {shimmer.WavesA, shimmer.WavesB}) {
            const Vector3 offset = Offset(*layer);
            ASSERT_LE(std::abs(offset.x), 0.2f + 1e-5f);
            // The vertical swing is limited to a third of the drift, about 0.067.
            ASSERT_LE(std::abs(offset.y), 0.2f / 3 + 1e-5f);
            ASSERT_FLOAT_EQ(offset.z, 0);
            ASSERT_GE(layer->colour.a, 0);
            ASSERT_LE(layer->colour.a, 0.5f + 1e-6f);
        }
        const Vector3 offset = Offset(*shimmer.WavesA);
        // Adds one for a frame with movement on either axis. 600 frames are ten seconds, two and a
        // half periods, so the turning points are included.
        moved += offset.x != previous.x || offset.y != previous.y;
        previous = offset;
    }
    EXPECT_EQ(moved, 600);
}

} // namespace
} // namespace bf
