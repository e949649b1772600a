/*
 * Drives the scene's animations with frame steps and checks where values start, where they end and
 * which completion callbacks run. Tweens can be ended by name, by name on one object, or by
 * destroying their object, and a tween ended that way must not report completion.
 */
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(Tweener, MoveFromStartsThereAndReturnsOverItsDuration) {
    HeadlessEngine engine;
    auto& object = engine.scene.CreateObject("Box");
    object.SetLocalPosition({4, 1, 0});
    int completed = 0;
    engine.scene.Tweens().MoveFrom(object, {0, 1, 0}, 0.4, "slide", [&] { ++completed; });
    // MoveFrom puts the object at the start point at once, before any frame, and takes the
    // position it had at the call, x = 4, as the target.
    EXPECT_EQ(object.LocalPosition(), (Vector3{0, 1, 0}));

    engine.Step(0.1); // the frame that started it: not yet counted
    EXPECT_EQ(object.LocalPosition().x, 0);
    // One counted step of 0.1 out of 0.4 is a quarter of the way, so x is 1. Three more steps make
    // up the full duration.
    engine.Step(0.1);
    EXPECT_NEAR(object.LocalPosition().x, 1, 1e-5);
    engine.StepFrames(3, 0.1);
    EXPECT_EQ(object.LocalPosition(), (Vector3{4, 1, 0}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(engine.scene.Tweens().IsRunning("slide"));
}

TEST(Tweener, MovesScalesAndFadesEndExactlyOnTheirTargets) {
    // 20 + (-0.1 - 20) * 1 is not -0.1 in single precision; a finished animation must be.
    HeadlessEngine engine;
    auto& object = engine.scene.CreateObject("Box");
    object.SetLocalPosition({0.2f, -0.1f, 0.5f});
    object.SetLocalScale({0.42f, 0.42f, 1});
    engine.scene.Tweens().MoveFrom(object, {0.2f, 20, 0.5f}, 0.4);
    engine.scene.Tweens().ScaleFrom(object, {1.3f, 1.3f, 1}, 0.4);
    engine.StepFrames(30);
    // The comparison is exact on purpose. MoveFrom and ScaleFrom take the current value as their
    // target, so a small error left at the end would be carried into the next animation.
    EXPECT_EQ(object.LocalPosition(), (Vector3{0.2f, -0.1f, 0.5f}));
    EXPECT_EQ(object.LocalScale(), (Vector3{0.42f, 0.42f, 1}));

    // 0.3 + (0.1 - 0.3) * 1 is not 0.1 in single precision either; a finished fade must be.
    float volume = 0;
    engine.scene.Tweens().Fade(0.3f, 0.1f, 0.4, [&](float v) { volume = v; });
    EXPECT_EQ(volume, 0.3f);
    engine.StepFrames(30);
    EXPECT_EQ(volume, 0.1f);
}

TEST(Tweener, ACancelledAnimationNeverCompletes) {
    HeadlessEngine engine;
    auto& object = engine.scene.CreateObject("Box");
    // The two callbacks add different amounts, 1 for "grow" and 10 for "fade", so a total of 10
    // proves that only the fade completed.
    int completed = 0;
    auto& tweens = engine.scene.Tweens();
    tweens.ScaleTo(object, {2, 2, 2}, 0.5, "grow", [&] { ++completed; });
    float volume = 1;
    tweens.Fade(
        1, 0, 0.5, [&](float v) { volume = v; }, "fade", [&] { completed += 10; });
    engine.StepFrames(2, 0.1);
    tweens.Cancel("grow");
    engine.StepFrames(10, 0.1);
    EXPECT_EQ(completed, 10);
    EXPECT_LT(object.LocalScale().x, 2);
    EXPECT_EQ(volume, 0);
}

TEST(Tweener, DestroyingTheObjectCancelsItsAnimations) {
    HeadlessEngine engine;
    auto& object = engine.scene.CreateObject("Box");
    int completed = 0;
    engine.scene.Tweens().MoveTo(object, {1, 0, 0}, 0.2, {}, [&] { ++completed; });
    // Destroyed before any frame has run. The object is not touched afterwards; only the callback
    // count and the number of tweens left are checked.
    engine.scene.Destroy(object);
    engine.StepFrames(30);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(engine.scene.Tweens().Count(), 0);
}

TEST(Tweener, CancellingByNameOnAnObjectLeavesOtherObjectsFadesOfThatName) {
    HeadlessEngine engine;
    auto& first = engine.scene.CreateObject("First");
    auto& second = engine.scene.CreateObject("Second");
    auto& tweens = engine.scene.Tweens();
    float a = 1;
    float b = 1;
    int completed = 0;
    // A fade knows only its setter, so the last argument ties it to an object. That is what
    // CancelOn matches along with the name.
    tweens.Fade(
        1, 0, 0.5, [&](float v) { a = v; }, "fadeout", [&] { ++completed; }, &first);
    tweens.Fade(
        1, 0, 0.5, [&](float v) { b = v; }, "fadeout", [&] { completed += 10; }, &second);
    tweens.MoveTo(first, {1, 0, 0}, 0.5, "move");
    engine.Step(0.1);
    tweens.CancelOn(first, "fadeout");
    EXPECT_FALSE(tweens.IsRunningOn(first, "fadeout"));
    EXPECT_TRUE(tweens.IsRunningOn(second, "fadeout"));
    EXPECT_TRUE(tweens.IsRunningOn(first, "move"));
    engine.StepFrames(10, 0.1);
    EXPECT_EQ(completed, 10);
    // Cancelling leaves the value where it was instead of jumping to the end. Only the starting
    // frame had run, so it is still exactly 1.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(first.LocalPosition().x, 1);
}

} // namespace
} // namespace bf
