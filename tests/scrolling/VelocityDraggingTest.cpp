/*
 * Tests velocity-based drag scrolling at two levels. The model tests drive VelocityDraggingUtil by
 * hand, setting a position, sending touches and calling its frame or fixed step, then read what
 * the two callbacks collected. The dragger tests feed mouse and touch input to a HeadlessEngine,
 * whose steps carry it to an EasyVelocityDragger that asks its owner for the content position and
 * hands new positions back. At both levels a completion of true means that a glide ran to its end,
 * and false that a press ended without one.
 */
#include "platform/headless/HeadlessEngine.h"
#include "scrolling/EasyVelocityDragger.h"
#include "scrolling/PrivateVelocityBehaviour.h"
#include "scrolling/VelocityDraggingUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace bf {
namespace {

// Screen pixels pass through the camera in floats, so positions are compared to a thousandth.
void ExpectAt(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// The motion model on its own, with the test stepping the frame clock and calling the per-frame step.
class VelocityModel : public ::testing::Test {
protected:
    VelocityModel() {
        model.onScroll = [this](Vector2 pos) { scrolls.push_back(pos); };
        model.onScrollComplete = [this](bool glided) { completions.push_back(glided); };
    }

    // Releases a press with the given velocity, the content at a position.
    void ReleaseWith(Vector2 position, Vector2 velocity) {
        model.setTargetPosition(position);
        // The press comes first and the velocity is written just before the release, so the
        // release judges exactly this value. No move is sent, so the position stays as given.
        model.touchStart({0, 0});
        model.velocity = velocity;
        model.touchStop();
    }

    HeadlessEngine engine;
    // Takes its clock from the engine's scene, so the engine has to be declared first.
    VelocityDraggingUtil model{engine.scene.Clock()};
    std::vector<Vector2> scrolls;
    std::vector<bool> completions;
};

// A distance of exactly two is still ignored: each of the four moves is at most 2 away from (10,
// 10) on either axis. The reference stays at the press point meanwhile, so slow small moves add up
// until they count.
TEST_F(VelocityModel, SmallMovesAreIgnoredUntilOneAxisGoesBeyondTwo) {
    model.setTargetPosition({100, 100});
    model.touchStart({10, 10});
    for (const Vector2 move : {Vector2{12, 8}, Vector2{8, 12}, Vector2{11, 11}, Vector2{12, 12}}) {
        model.touchMove(move);
    }
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(model.reference, (Vector2{10, 10}));

    // x is now 2.5 from the reference, which releases both axes: the whole (2.5, 1) is added to
    // (100, 100), including the part below the threshold.
    model.touchMove({12.5f, 11});
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0], (Vector2{102.5f, 101}));
    EXPECT_EQ(model.getLastDelta(), (Vector2{2.5f, 1}));
    EXPECT_EQ(model.reference, (Vector2{12.5f, 11}));

    // Measured from the new reference (12.5, 11) this is (0, -4), so y falls from 101 to 97 and
    // the length grows by 4 to about 6.69.
    model.touchMove({12.5f, 7});
    EXPECT_EQ(scrolls.back(), (Vector2{102.5f, 97}));
    EXPECT_FLOAT_EQ(model.getTotalAbsoluteLength(), std::sqrt(2.5f * 2.5f + 1) + 4);
}

// The limit applies to each axis by its absolute value and excludes ten itself, so (10, 10) ends
// at once although its length is about 14. A glide holds back its report until it is over.
TEST_F(VelocityModel, AReleaseGlidesOnlyBeyondAVelocityOfTen) {
    struct Case {
        Vector2 velocity;
        bool glides;
    };
    for (const Case c : {Case{{10, 10}, false}, Case{{-10, -10}, false}, Case{{0, 0}, false},
                         Case{{0, 10.5f}, true}, Case{{-10.5f, 3}, true}}) {
        completions.clear();
        ReleaseWith({0, 0}, c.velocity);
        EXPECT_EQ(model.activateAutoScroll, c.glides) << c.velocity.x << "," << c.velocity.y;
        if (c.glides) {
            EXPECT_TRUE(completions.empty());
            EXPECT_EQ(model.amplitude, c.velocity * 0.8f);
        } else {
            EXPECT_EQ(completions, std::vector<bool>{false});
        }
        // Clears the flag by hand so that each case starts with no glide pending, whatever the
        // previous one left.
        model.activateAutoScroll = false;
    }
}

TEST_F(VelocityModel, TheGlideTargetIsRoundedWithHalvesToTheEvenNeighbour) {
    // The glide adds 40 on y (0.8 of 50); x carries the position alone.
    struct Case {
        float x;
        float expected;
    };
    for (const Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{-2.5f, -2}, Case{-3.5f, -4}, Case{0.5f, 0},
                         Case{1.5f, 2}, Case{2.4f, 2}, Case{2.6f, 3}, Case{-2.6f, -3}, Case{7, 7}}) {
        ReleaseWith({c.x, 0.5f}, {0, 50});
        EXPECT_EQ(model.target.x, c.expected) << c.x;
        EXPECT_EQ(model.target.y, 40) << "40.5 goes to the even 40";
    }
    // 1.5 + 40 gives 41.5, whose even neighbour is 42, so here the half goes up where 40.5 went
    // down.
    ReleaseWith({0, 1.5f}, {0, 50});
    EXPECT_EQ(model.target.y, 42);
}

// The distance left is 400 * exp(-t / 325) with t in milliseconds. It reaches 100 when t = 325 *
// ln 4, about 450.5 ms, and there the glide ends.
TEST_F(VelocityModel, AGlideDecaysUntilOneHundredShortOfItsTargetAndReportsOnce) {
    engine.StepFrames(10);
    ReleaseWith({0, 0}, {0, 500});
    const double releasedAt = engine.scene.Clock().Now();
    EXPECT_EQ(model.amplitude, (Vector2{0, 400}));
    EXPECT_EQ(model.target, (Vector2{0, 400}));

    double endedAt = -1;
    // The limit of 120 frames makes a glide that does not end fail the test instead of hanging it.
    for (int frame = 0; frame < 120 && endedAt < 0; ++frame) {
        engine.Step();
        model.ApplyUpdate();
        if (!completions.empty()) {
            endedAt = engine.scene.Clock().Now();
        }
    }
    ASSERT_EQ(completions, std::vector<bool>{true});
    const double glideMs = (endedAt - releasedAt) * 1000;
    const double expectedMs = 325 * std::log(4.0); // 450.5 ms
    EXPECT_GE(glideMs, expectedMs);
    // The end is noticed on a frame, so it may come up to one sixtieth of a second late.
    EXPECT_LE(glideMs, expectedMs + 1000.0 / 60);

    ASSERT_FALSE(scrolls.empty());
    for (std::size_t i = 1; i < scrolls.size(); ++i) {
        EXPECT_GT(scrolls[i].y, scrolls[i - 1].y);
        EXPECT_EQ(scrolls[i].x, 0);
    }
    // The last move happens while more than 100 is still left, so it stays below 300. One frame
    // shrinks the distance by about 5 percent, hence the tolerance of 5.
    EXPECT_NEAR(scrolls.back().y, 300, 5) << "no final move onto the target";
    EXPECT_LT(scrolls.back().y, 300);
    engine.StepFrames(10);
    model.ApplyUpdate();
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(VelocityModel, AGlideStepMovesBothAxesWhileEitherIsBeyondOneHundred) {
    model.setTargetPosition({0, 0});
    model.amplitude = {101, 0};
    model.target = {50, 70};
    // Starting the glide at the present moment makes the elapsed time zero, so nothing has decayed
    // and the step lands on target minus amplitude: 50 - 101 = -51 and 70 - 0 = 70.
    model.timestamp = static_cast<float>(engine.scene.Clock().Now() * 1000);
    model.autoScroll();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0], (Vector2{-51, 70}));
    EXPECT_TRUE(model.activateAutoScroll);
    EXPECT_TRUE(completions.empty());

    model.activateAutoScroll = false;
    // Exactly 100 is no longer beyond the limit, whatever its sign, so this step reports the end
    // without moving.
    model.amplitude = {0, -100};
    model.autoScroll();
    EXPECT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(model.activateAutoScroll);
}

TEST_F(VelocityModel, StoppingEndsAPressWithAReportAndSilencesAPendingGlide) {
    model.touchStart({0, 0});
    model.stopAll();
    // The second call finds no press to end, so the single report stands.
    model.stopAll();
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_FALSE(model.pressed);

    completions.clear();
    ReleaseWith({0, 0}, {0, 500});
    // After the release there is no press left to report. The stop mutes the completion of the
    // glide but does not cancel its movement.
    model.stopAll();
    for (int frame = 0; frame < 60; ++frame) {
        engine.Step();
        model.ApplyUpdate();
    }
    EXPECT_FALSE(scrolls.empty()) << "the glide itself goes on when stepped";
    EXPECT_TRUE(completions.empty());
}

TEST_F(VelocityModel, TheVelocityIsSampledEveryFourthFixedStepFromThePositionTaken) {
    engine.StepFrames(3);
    model.setTargetPosition({0, 0});
    model.touchStart({0, 0});
    model.touchMove({0, 50});
    for (int step = 0; step < 3; ++step) {
        model.ApplyFixedUpdate();
    }
    // Three steps only count up; the fourth takes the sample and sets the counter back to zero.
    EXPECT_EQ(model.velocity, (Vector2{0, 0}));
    engine.Step(0.079);
    model.ApplyFixedUpdate();
    // 50 units over 79 ms: 1000 * 50 / 80, weighted 0.8 against the earlier zero.
    EXPECT_NEAR(model.velocity.y, 0.8f * 625, 0.5f);
    EXPECT_EQ(model._trackingTimesCount, 0);
}

// The dragger in a scene, with the camera placed so that a screen pixel is one scene unit, and an
// owner whose content may not go above 2000 on y.
class VelocityDragger : public ::testing::Test {
protected:
    VelocityDragger() {
        auto& camera = engine.scene.MainCamera();
        camera.orthographicSize = 960;
        // Centred here, screen and scene coordinates coincide, which lets the touch test expect a
        // pixel position as the model's reference.
        camera.position = {540, 960, -10};
        dragger = std::make_unique<EasyVelocityDragger>(
            engine.scene, [this] { return content; },
            [this](Vector2 pos) {
                ++scrollCount;
                content = {pos.x, std::min(pos.y, 2000.0f)};
                return content;
            },
            true);
        dragger->EasyScrollComplete = [this](bool glided) { completions.push_back(glided); };
        engine.Step();
    }

    // Drags the mouse from a point by a step per frame for a number of frames.
    void MouseDrag(Vector2 from, Vector2 step, int frames) {
        // The button stays down at the end, so a test decides itself when to release. The content
        // should travel step times frames, for example 20 * 15 = 300.
        engine.input.PressMouse(from);
        engine.Step();
        for (int i = 1; i <= frames; ++i) {
            engine.input.MoveMouse(from + step * static_cast<float>(i));
            engine.Step();
        }
    }

    HeadlessEngine engine;
    Vector2 content{0, 0};
    int scrollCount = 0;
    std::vector<bool> completions;
    // Declared last and so destroyed first, while the engine and the fields its callbacks use
    // still exist.
    std::unique_ptr<EasyVelocityDragger> dragger;
};

TEST_F(VelocityDragger, AFlingFollowsThePointerThenGlidesOnAndReports) {
    MouseDrag({500, 500}, {0, 20}, 15);
    ExpectAt(content, {0, 300});
    EXPECT_GT(dragger->veloDragging.velocity.y, 500);
    engine.input.ReleaseMouse();
    engine.Step();
    EXPECT_TRUE(completions.empty());
    const float released = content.y;

    engine.StepSeconds(2);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_GT(content.y, released + 100);
    // The glide stops 100 short of its target here too, as in the model alone.
    EXPECT_LE(content.y, dragger->veloDragging.target.y - 100);
    EXPECT_TRUE(dragger->active());
}

TEST_F(VelocityDragger, ADragThatComesToRestBeforeTheReleaseEndsWithoutAGlide) {
    MouseDrag({500, 500}, {0, 20}, 15);
    // Resting samples measure no movement and carry most of the weight, so the pause brings the
    // velocity down to ten or less before the release.
    engine.StepSeconds(0.6);
    engine.input.ReleaseMouse();
    engine.Step();
    const int scrollsAtRelease = scrollCount;
    EXPECT_EQ(completions, std::vector<bool>{false});
    engine.StepSeconds(1);
    EXPECT_EQ(scrollCount, scrollsAtRelease);
    ExpectAt(content, {0, 300});
}

// The drag asks for 1900 + 300 = 2200 and the owner returns 2000. The model must take over the
// returned value, or dragging back would first have to use up the 200 that were refused.
TEST_F(VelocityDragger, TheOwnersClampedPositionIsWhatTheModelKnows) {
    content = {0, 1900};
    MouseDrag({500, 500}, {0, 50}, 6);
    EXPECT_EQ(content.y, 2000);
    EXPECT_EQ(dragger->veloDragging.targetPosition.y, 2000);
}

TEST_F(VelocityDragger, TouchesArePassedInWholePixelsAndACancelledTouchEndsTheDrag) {
    // Fractions are cut off, not rounded: (100.7, 200.9) becomes (100, 200). The move then arrives
    // as (100, 260), which gives exactly 60 on y and nothing on x.
    engine.input.BeginTouch(3, {100.7f, 200.9f});
    engine.Step();
    ExpectAt(dragger->veloDragging.reference, {100, 200});
    engine.input.MoveTouch(3, {100.9f, 260.6f});
    engine.Step();
    ExpectAt(content, {0, 60});
    engine.StepSeconds(0.5);
    engine.input.EndTouch(3, true);
    engine.Step();
    EXPECT_FALSE(dragger->veloDragging.pressed);
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(VelocityDragger, APressTheHookRefusesMovesNothing) {
    // Only presses above 1000 on y are accepted. The refused one at 500 causes neither a scroll
    // nor a completion, even when released.
    dragger->hookOnStartDrag = [](Vector2 screen) { return screen.y > 1000; };
    MouseDrag({500, 500}, {0, 20}, 10);
    EXPECT_FALSE(dragger->startedDragging);
    engine.input.ReleaseMouse();
    engine.StepFrames(10);
    EXPECT_EQ(scrollCount, 0);
    EXPECT_TRUE(completions.empty());

    MouseDrag({500, 1500}, {0, 20}, 10);
    EXPECT_TRUE(dragger->startedDragging);
    ExpectAt(content, {0, 200});
}

TEST_F(VelocityDragger, EachPressStartsFromWhereTheOwnerHasTheContent) {
    MouseDrag({500, 500}, {10, 0}, 5);
    engine.input.ReleaseMouse();
    engine.StepSeconds(0.1);
    // The owner moves the content between two presses. The second drag adds -50 to 900, where a
    // model relying on its own old position would jump back.
    content = {-400, 900};
    MouseDrag({500, 500}, {0, -10}, 5);
    ExpectAt(content, {-400, 850});
}

TEST_F(VelocityDragger, SwitchingOffDuringAPressReportsOnceAndIgnoresInput) {
    MouseDrag({500, 500}, {0, 20}, 5);
    dragger->active(false);
    EXPECT_FALSE(dragger->active());
    // The report comes from switching off itself, so the later move and release must not add
    // another.
    EXPECT_EQ(completions, std::vector<bool>{false});
    const int scrolls = scrollCount;
    engine.input.MoveMouse({500, 900});
    engine.StepFrames(5);
    engine.input.ReleaseMouse();
    engine.StepFrames(5);
    EXPECT_EQ(scrollCount, scrolls);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(VelocityDragger, SwitchingOffDuringAGlideFreezesItAndSilencesItsEnd) {
    MouseDrag({500, 500}, {0, 20}, 15);
    engine.input.ReleaseMouse();
    engine.StepFrames(3);
    ASSERT_TRUE(dragger->veloDragging.activateAutoScroll);
    dragger->active(false);
    const Vector2 frozen = content;
    engine.StepSeconds(0.2);
    EXPECT_EQ(content, frozen);

    dragger->active(true);
    // Long enough for the interrupted glide to be over; it clears its flag without a report.
    engine.StepSeconds(2);
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(dragger->veloDragging.activateAutoScroll);
}

TEST_F(VelocityDragger, TheDriverOutlivingItsDraggerDoesNothing) {
    // Fetched before the reset because the host object stays in the scene. Its component must have
    // lost its pointer to the model by then, since the following frames still run it.
    auto* host = dragger->host;
    dragger.reset();
    engine.input.PressMouse({500, 500});
    engine.StepFrames(3);
    EXPECT_EQ(host->GetComponent<PrivateVelocityBehaviour>()->veloDragUtil, nullptr);
    EXPECT_EQ(scrollCount, 0);
}

} // namespace
} // namespace bf
