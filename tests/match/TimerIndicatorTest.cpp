#include "match/TimerIndicator.h"

#include "account/Services.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/BasicProgressbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace bf {
namespace {

constexpr double Frame = HeadlessEngine::DefaultFrame;

// A turn timer whose bar is 100 units wide, so that the fill's width is the shown percentage.
class TimerIndicatorTest : public testing::Test {
protected:
    TimerIndicatorTest() {
        auto& bar = engine.scene.CreateObject("TimerBar");
        fill = &bar.AddComponent<ImageDisplay>(Vector2{100, 1}, Colour{});
        progressbar = &bar.AddComponent<BasicProgressbar>();
        progressbar->FillSprite = fill;
        bar.SetActive(false);
        auto& object = engine.scene.CreateObject("TimerIndicator");
        timer = &object.AddComponent<TimerIndicator>();
        timer->progressbar = progressbar;
        timer->services = &services;
        engine.Step();
    }

    void Settings(int perShoot, int beforeShooting, int forPlacement, int beforePlacement) {
        services.ServerSettings = {perShoot, forPlacement, beforeShooting, beforePlacement};
    }

    bool BarShown() const { return progressbar->Object().ActiveSelf(); }
    int Shown() const { return static_cast<int>(std::lround(fill->Size().x)); }
    double Now() const { return engine.scene.Clock().Now(); }

    // Steps frames until the bar is shown, at most `limit` seconds; the time it appeared, if it did.
    std::optional<double> StepUntilShown(double limit) {
        const double end = Now() + limit;
        while (Now() < end) {
            engine.Step();
            if (BarShown()) {
                return Now();
            }
        }
        return std::nullopt;
    }

    // Follows a countdown started at `started` frame by frame: the bar must appear full within a
    // frame after the delay, never rise nor leave 0 to 100, and run out within a frame after the
    // duration. Returns the value shown once half the duration has passed (-1 if never reached).
    int Follow(double started, double delay, double duration) {
        const auto appeared = StepUntilShown(delay + 1);
        EXPECT_TRUE(appeared.has_value());
        if (!appeared) {
            return -1;
        }
        EXPECT_GE(*appeared - started, delay);
        EXPECT_LT(*appeared - started, delay + Frame + 1e-6);
        EXPECT_EQ(Shown(), 100) << "full on its first frame";
        bool neverRose = true;
        bool inRange = true;
        int atHalfway = -1;
        int last = Shown();
        while (timer->RoutineCount() > 0 && Now() < *appeared + duration + 1) {
            engine.Step();
            const int value = Shown();
            neverRose = neverRose && value <= last;
            inRange = inRange && value >= 0 && value <= 100;
            if (atHalfway < 0 && Now() - *appeared >= duration / 2) {
                atHalfway = value;
            }
            last = value;
        }
        const double emptied = Now() - *appeared;
        EXPECT_GE(emptied, duration);
        EXPECT_LT(emptied, duration + Frame + 1e-6);
        EXPECT_TRUE(neverRose);
        EXPECT_TRUE(inRange);
        return atHalfway;
    }

    HeadlessEngine engine;
    Services& services = engine.scene.CreateObject("Services").AddComponent<Services>();
    ImageDisplay* fill = nullptr;
    BasicProgressbar* progressbar = nullptr;
    TimerIndicator* timer = nullptr;
};

TEST_F(TimerIndicatorTest, TheShootingBarAppearsFullAfterItsDelayAndEmptiesWithTheServersLimit) {
    Settings(30, 10, 60, 20);
    const double started = Now();
    timer->StartShootingCountDown();
    const int atHalfway = Follow(started, 10, 20);
    EXPECT_TRUE(atHalfway == 49 || atHalfway == 50) << atHalfway;
    // Run out: the bar stays shown at 0 and nothing else happens.
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(Shown(), 0);
    EXPECT_FLOAT_EQ(timer->_countDownTimer, 20);
    engine.StepSeconds(5);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(Shown(), 0);
}

TEST_F(TimerIndicatorTest, ThePlacementBarEndsThreeSecondsBeforeThePlacementLimit) {
    Settings(30, 10, 60, 20);
    const double started = Now();
    timer->StartPlacementCountDown();
    Follow(started, 20, 37);
    EXPECT_FLOAT_EQ(timer->_countDownTimer, 37);
}

TEST_F(TimerIndicatorTest, ALimitNoLongerThanTheDelayShowsTheBarEmptyFromTheStart) {
    struct Case {
        bool placement;
        int limit;
        int delay;
    };
    // Shooting: a difference of 0 and a negative one; placement: 3 s of margin eat it all, or more.
    for (const Case c : {Case{false, 10, 10}, Case{false, 5, 10}, Case{true, 23, 20}, Case{true, 20, 20},
                         Case{true, 0, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << (c.placement ? "placement " : "shooting ") << c.limit << "/" << c.delay);
        timer->StopCountdown();
        if (c.placement) {
            Settings(30, 10, c.limit, c.delay);
            timer->StartPlacementCountDown();
        } else {
            Settings(c.limit, c.delay, 60, 20);
            timer->StartShootingCountDown();
        }
        ASSERT_TRUE(StepUntilShown(c.delay + 1).has_value());
        EXPECT_EQ(Shown(), 0);
        EXPECT_EQ(timer->RoutineCount(), 0);
    }
}

TEST_F(TimerIndicatorTest, AStopDuringTheDelayKeepsTheBarHiddenAndAStopWhileCountingKeepsItsValue) {
    Settings(30, 10, 60, 20);
    timer->StartShootingCountDown();
    engine.StepSeconds(5);
    timer->StopCountdown();
    EXPECT_EQ(timer->RoutineCount(), 0);
    EXPECT_FALSE(StepUntilShown(30).has_value());

    timer->StartShootingCountDown();
    ASSERT_TRUE(StepUntilShown(11).has_value());
    engine.StepSeconds(5);
    const int value = Shown();
    EXPECT_GT(value, 0);
    EXPECT_LT(value, 100);
    timer->StopShootingCountDown();
    EXPECT_FALSE(BarShown());
    engine.StepSeconds(1);
    EXPECT_EQ(Shown(), value);
    EXPECT_FALSE(BarShown());
}

TEST_F(TimerIndicatorTest, TwoWaitingStartsLetTheFirstToFinishCountAndEndTheOther) {
    Settings(30, 10, 60, 20);
    timer->StartPlacementCountDown();
    timer->StartShootingCountDown();
    EXPECT_EQ(timer->RoutineCount(), 2);
    ASSERT_TRUE(StepUntilShown(11).has_value());
    EXPECT_EQ(timer->RoutineCount(), 1) << "the placement start has been ended";
    EXPECT_FLOAT_EQ(timer->_countDownTimer, 20);
    // The placement delay passes without restarting the bar.
    engine.StepSeconds(12);
    EXPECT_LT(Shown(), 100);
    EXPECT_FLOAT_EQ(timer->_countDownTimer, 20);
}

} // namespace
} // namespace bf
