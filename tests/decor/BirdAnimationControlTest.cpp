/*
 * Runs the bird's play routine on a simulated clock and reads the skeleton's play history to see
 * when each play began. The routine waits three seconds after being shown, plays once, then waits
 * for the animation's length and a random pause before the next play. Scripted random values give
 * exact times; a long unscripted run checks the range. Hiding and showing must start the cycle
 * afresh.
 */
#include "decor/BirdAnimationControl.h"
#include "platform/SkeletonAnimation.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

class Bird : public testing::Test {
protected:
    HeadlessEngine engine;
    GameObject& bird = engine.scene.CreateObject("Bird");
    SkeletonAnimation& skeleton = bird.AddComponent<SkeletonAnimation>();
    // No player is assigned here, so the control has to use the skeleton on its own object and its
    // default animation name.
    BirdAnimationControl& control = bird.AddComponent<BirdAnimationControl>();

    // The length of 1.5 seconds enters every expected gap; the second animation is there to show
    // that the right one is chosen.
    Bird() { skeleton.animations = {{"animation", 1.5}, {"flap", 0.5}}; }

    std::vector<double> PlayTimes() const {
        std::vector<double> times;
        for (const auto& play : skeleton.History()) {
            times.push_back(play.time);
        }
        return times;
    }
};

TEST_F(Bird, PlaysThreeSecondsAfterShownThenAfterItsLengthAndARandomPause) {
    // The shortest and the longest pause.
    engine.platform.random.ScriptFloats({4, 8});
    // Quarter-second frames land every wait exactly on a frame.
    engine.Step(0.25);
    const double shown = engine.scene.Clock().Now();
    // Plays fall at 3, 8.5 and 18 seconds. A fourth could come at 23.5 at the earliest, so the
    // count is exactly three.
    engine.StepSeconds(21.5, 0.25);

    const auto times = PlayTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[0] - shown, 3);
    // 1.5 + 4 is the shortest gap, and 1.5 + 8 on the next line the longest.
    EXPECT_DOUBLE_EQ(times[1] - times[0], 5.5);
    EXPECT_DOUBLE_EQ(times[2] - times[1], 9.5);
    for (const auto& play : skeleton.History()) {
        EXPECT_EQ(play.track, 0);
        EXPECT_EQ(play.animation, "animation");
        EXPECT_FALSE(play.loop);
    }
}

TEST_F(Bird, RestartsStayWithinTheirRangeOverALongRun) {
    engine.StepSeconds(300);
    const auto times = PlayTimes();
    // Even with every gap near 9.5 seconds, 297 seconds after the first play hold 31 more.
    ASSERT_GE(times.size(), 30u);
    const double frame = HeadlessEngine::DefaultFrame;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 5.5);
        // Each of the two waits may end up to a frame late.
        EXPECT_LE(gap, 9.5 + 2 * frame + 1e-6);
    }
}

TEST_F(Bird, HidingEndsThePlaysAndShowingStartsAgainFromThreeSeconds) {
    engine.StepSeconds(4);
    ASSERT_EQ(skeleton.History().size(), 1u);
    bird.SetActive(false);
    // Longer than the longest gap, so a routine still running would have played again.
    engine.StepSeconds(20);
    EXPECT_EQ(skeleton.History().size(), 1u);

    bird.SetActive(true);
    const double shown = engine.scene.Clock().Now();
    // One routine, not two: the one from before hiding must be gone.
    EXPECT_EQ(control.RoutineCount(), 1);
    // Steps to 2.9 and then 3.1 seconds enclose the expected play at three.
    engine.StepSeconds(2.9);
    EXPECT_EQ(skeleton.History().size(), 1u);
    engine.StepSeconds(0.2);
    ASSERT_EQ(skeleton.History().size(), 2u);
    EXPECT_NEAR(skeleton.History().back().time - shown, 3, HeadlessEngine::DefaultFrame + 1e-6);
}

TEST(BirdPlayer, UsesTheSceneSetPlayerAndNameAndLogsWhenThereIsNone) {
    HeadlessEngine engine;
    auto& art = engine.scene.CreateObject("Art");
    auto& skeleton = art.AddComponent<SkeletonAnimation>();
    skeleton.animations = {{"flap", 0.5}};
    // Player and control sit on different objects, so only the assigned pointer can connect them.
    // The control on "Lonely" has neither and must log that.
    auto& control = engine.scene.CreateObject("Controller").AddComponent<BirdAnimationControl>();
    control.birdSkeletonAnimation = &skeleton;
    control.animationName = "flap";
    engine.scene.CreateObject("Lonely").AddComponent<BirdAnimationControl>();

    engine.StepSeconds(3.1);
    ASSERT_EQ(skeleton.History().size(), 1u);
    EXPECT_EQ(skeleton.History()[0].animation, "flap");
    EXPECT_TRUE(engine.platform.log.Contains("BirdAnimationControl on Lonely: no skeletal-animation player"));
}

} // namespace
} // namespace bf
