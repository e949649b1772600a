/*
 * Checks a star that turns about z at a speed which wanders at random. The first frame draws the
 * starting speed; after that a routine adds a random change at a set interval and keeps the result
 * within the limits. Scripted random values are taken in that order, so a test's list reads as
 * start speed, then changes.
 */
#include "decor/RotateStar.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

class Star : public testing::Test {
protected:
    HeadlessEngine engine;
    GameObject& star = engine.scene.CreateObject("Star");
    RotateStar& rotate = star.AddComponent<RotateStar>();
};

TEST_F(Star, TurnsAboutZByItsSpeedTimesTheFrameFromItsOwnRotation) {
    star.SetLocalRotation({10, 20, 30});
    engine.platform.random.ScriptFloats({40});
    // 40 degrees a second for 0.75 seconds adds 30 to the starting 30; x and y stay as they were.
    engine.StepFrames(3, 0.25);
    EXPECT_FLOAT_EQ(rotate.currentRotationSpeed, 40);
    const Vector3 rotation = star.LocalRotation();
    EXPECT_FLOAT_EQ(rotation.x, 10);
    EXPECT_FLOAT_EQ(rotation.y, 20);
    EXPECT_FLOAT_EQ(rotation.z, 60);
}

TEST_F(Star, SpeedWandersByAtMostTheVariationAndStaysWithinTheLimits) {
    struct Case {
        float start;
        float change;
        float result;
    };
    // 49 + 4 would be 53 and is held at 50, likewise -53 at -50; the last two cases stay inside
    // and are not altered.
    for (const Case& c : {Case{49, 4, 50}, Case{-49, -4, -50}, Case{10, -5, 5}, Case{10, 5, 15}}) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.change));
        // A new engine for each case, so no speed or scripted value carries over.
        HeadlessEngine fresh;
        auto& wandering = fresh.scene.CreateObject("Star").AddComponent<RotateStar>();
        fresh.platform.random.ScriptFloats({c.start, c.change});
        fresh.Step();
        EXPECT_FLOAT_EQ(wandering.currentRotationSpeed, c.start);
        fresh.StepSeconds(1);
        EXPECT_FLOAT_EQ(wandering.currentRotationSpeed, c.result);
        // Nothing left means that both the start and the change were really drawn.
        EXPECT_EQ(fresh.platform.random.ScriptedLeft(), 0u);
    }
}

TEST_F(Star, SpeedChangesAtItsFrequencyAndKeepsWanderingAfterAHideAndShow) {
    rotate.speedChangeFrequency = 0.5f;
    rotate.speedVariation = 2;
    engine.platform.random.ScriptFloats({0, 1, 2, -1});
    engine.Step(0.25);
    // Two intervals of half a second: 0 + 1 + 2 = 3.
    engine.StepSeconds(1.0, 0.25);
    EXPECT_FLOAT_EQ(rotate.currentRotationSpeed, 3);

    star.SetActive(false);
    star.SetActive(true);
    // Showing again must keep the speed of 3 and use the last value as a change, giving 2, rather
    // than draw a new start.
    engine.StepSeconds(0.5, 0.25);
    EXPECT_FLOAT_EQ(rotate.currentRotationSpeed, 2);
    EXPECT_EQ(rotate.RoutineCount(), 1);
}

TEST_F(Star, SetRandomSpeedDrawsAnywhereBetweenTheLimits) {
    rotate.minRotationSpeed = -10;
    rotate.maxRotationSpeed = 20;
    engine.Step();
    for (int i = 0; i < 200; ++i) {
        rotate.SetRandomSpeed();
        ASSERT_GE(rotate.currentRotationSpeed, -10);
        ASSERT_LE(rotate.currentRotationSpeed, 20);
    }
    // The lower limit itself is a permitted result.
    engine.platform.random.ScriptFloats({-10});
    rotate.SetRandomSpeed();
    EXPECT_FLOAT_EQ(rotate.currentRotationSpeed, -10);
}

} // namespace
} // namespace bf
