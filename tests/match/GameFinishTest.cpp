/*
 * Runs the result screen's point count on a headless engine and reads the outcome back from what
 * is displayed. The fixture builds a fresh screen for each test and wires it to a Services
 * component. A test calls Show with the old and new points and then steps the engine's clock,
 * because the count is a routine that moves on only as frames are stepped. FollowCount does that
 * stepping and records when each value first appeared. The last test bypasses the count and calls
 * setProgress directly.
 */
#include "match/GameFinish.h"

#include "account/Services.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>

namespace bf {
namespace {

// The result screen with a rank icon, a portrait, one victory and one defeat element, a progress
// bar 100 units wide (its fill's width is the percentage) and the points text.
class GameFinishTest : public testing::Test {
protected:
    GameFinishTest() {
        auto& screen = engine.scene.CreateObject("EndGameScreen");
        finish = &screen.AddComponent<GameFinish>();
        finish->services = &services;
        finish->RankIcon = &BasicRankIcon::AddTo(screen.CreateChild("Rank"), {1, 1}, 1);
        finish->AvatarIcon = &BasicAvatar::AddTo(screen.CreateChild("Avatar"), {2, 2}, 1);
        victory = &screen.CreateChild("Victory");
        defeat = &screen.CreateChild("Defeat");
        finish->VictoryElements = {victory};
        finish->DefeatElements = {defeat};
        auto& bar = screen.CreateChild("Progress");
        fill = &bar.AddComponent<ImageDisplay>(Vector2{100, 1}, Colour{});
        finish->Progress = &bar.AddComponent<BasicProgressbar>();
        finish->Progress->FillSprite = fill;
        finish->Points = &screen.CreateChild("Points").AddComponent<TextDisplay>();
        engine.Step();
    }

    // Works only once a number is on screen: std::stoi throws on text that does not start with
    // one.
    int ShownPoints() const { return std::stoi(finish->Points->Text()); }
    // Rounding here only absorbs float noise and cannot hide a missing truncation: a fill of 7.5
    // would read as 8, not the expected 7.
    int ShownProgress() const { return static_cast<int>(std::lround(fill->Size().x)); }
    // Returns -1 when no icon is active. If several are, the check fails and the last index is
    // returned; it is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    int ShownRank() const {
        int shown = -1;
        for (std::size_t i = 0; i < finish->RankIcon->RankstList.size(); ++i) {
            if (finish->RankIcon->RankstList[i]->ActiveSelf()) {
                EXPECT_EQ(shown, -1) << "only one rank icon is shown";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }

    struct Seen {
        double at;
        int rank;
        int progress;
    };

    // Steps 10 ms frames until the count ends, noting when each value was first shown.
    std::map<int, Seen> FollowCount(double limit) {
        // emplace leaves an existing key alone, so a value that stays up for nine frames keeps the
        // time, rank and progress of its first frame.
        std::map<int, Seen> seen;
        const double start = engine.scene.Clock().Now();
        seen.emplace(ShownPoints(), Seen{0, ShownRank(), ShownProgress()});
        // The limit, in scene seconds, ends the loop if the count never finishes.
        while (finish->RoutineCount() > 0 && engine.scene.Clock().Now() - start < limit) {
            engine.Step(0.01);
            seen.emplace(ShownPoints(),
                         Seen{engine.scene.Clock().Now() - start, ShownRank(), ShownProgress()});
        }
        return seen;
    }

    // Must stay declared before services, whose initialiser creates an object in this engine's
    // scene.
    HeadlessEngine engine;
    Services& services = engine.scene.CreateObject("Services").AddComponent<Services>();
    GameFinish* finish = nullptr;
    GameObject* victory = nullptr;
    GameObject* defeat = nullptr;
    ImageDisplay* fill = nullptr;
};

TEST_F(GameFinishTest, AVictoryCountsUpAPointEvery90MillisecondsWithTheRankFollowing) {
    // Starts at the old total, so the 1115 checked below can only have come from Show.
    services.myPoints = 1090;
    finish->Show(true, 1090, 1115, 3);
    // The new points are kept at once, before the count has got anywhere.
    EXPECT_EQ(services.myPoints, 1115);
    EXPECT_EQ(ShownPoints(), 1090);
    EXPECT_TRUE(victory->ActiveSelf());
    EXPECT_FALSE(defeat->ActiveSelf());
    EXPECT_EQ(finish->AvatarIcon->index, 3);

    // The last step shows 1114 and then 1115 at once, so 1114 never stays on screen for a frame.
    const auto seen = FollowCount(5);
    // 1090 to 1113 make 24 values, and 1115 is the 25th.
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_FALSE(seen.count(1114));
    for (int points = 1090; points <= 1113; ++points) {
        SCOPED_TRACE(points);
        // Stops the test before at(), which would throw for a missing key.
        ASSERT_TRUE(seen.count(points));
        EXPECT_NEAR(seen.at(points).at, (points - 1090) * 0.09, 1e-6);
    }
    ASSERT_TRUE(seen.count(1115));
    // 1113 appears after 23 waits, at 2.07 s, and one more wait of 0.09 s brings 1115 at 2.16 s.
    EXPECT_NEAR(seen.at(1115).at, 2.16, 1e-6);
    // 1100 is the top of rank 0 and 1101 the bottom of rank 1.
    EXPECT_EQ(seen.at(1100).rank, 0);
    EXPECT_EQ(seen.at(1100).progress, 100);
    EXPECT_EQ(seen.at(1101).rank, 1);
    EXPECT_EQ(seen.at(1101).progress, 0);
    // 15 points into the 200 of rank 1 is 7.5 percent, cut to 7.
    EXPECT_EQ(seen.at(1115).progress, 7);
    EXPECT_EQ(ShownPoints(), 1115);
    EXPECT_EQ(finish->_currentPoints, 1115);
}

TEST_F(GameFinishTest, ADefeatCountsDownWithTheDefeatElementsShown) {
    finish->Show(false, 1105, 1095, 0);
    EXPECT_FALSE(victory->ActiveSelf());
    EXPECT_TRUE(defeat->ActiveSelf());
    const auto seen = FollowCount(5);
    // 1105 down to 1097 make nine values and 1095 the tenth; 1096 is passed within the last step,
    // as 1114 is when counting up.
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_NEAR(seen.at(1104).at, 0.09, 1e-6);
    EXPECT_NEAR(seen.at(1097).at, 8 * 0.09, 1e-6);
    EXPECT_NEAR(seen.at(1095).at, 9 * 0.09, 1e-6);
    EXPECT_EQ(seen.at(1101).rank, 1);
    EXPECT_EQ(seen.at(1100).rank, 0);
    EXPECT_EQ(ShownPoints(), 1095);
    EXPECT_EQ(services.myPoints, 1095);
}

TEST_F(GameFinishTest, EqualPointsAreShownOnceAndTheCountEndsAtOnce) {
    finish->Show(true, 1200, 1200, 0);
    EXPECT_EQ(ShownPoints(), 1200);
    EXPECT_EQ(finish->RoutineCount(), 0);
    EXPECT_EQ(ShownRank(), 1);
    EXPECT_EQ(ShownProgress(), 50);
}

TEST_F(GameFinishTest, HidingTheScreenEndsTheCountAndTheNextShowStartsAfresh) {
    finish->Show(true, 1000, 1050, 0);
    // Half a second holds five waits of 0.09 s, so the count is stopped well short of 1050.
    engine.StepSeconds(0.5);
    const int reached = ShownPoints();
    EXPECT_GT(reached, 1000);
    EXPECT_LT(reached, 1050);
    finish->Object().SetActive(false);
    engine.StepSeconds(1);
    EXPECT_EQ(ShownPoints(), reached);

    finish->Object().SetActive(true);
    finish->Show(false, 1300, 1290, 0);
    EXPECT_EQ(ShownPoints(), 1300);
    // A second result while the first still counts replaces that count rather than racing it.
    finish->Show(true, 1500, 1502, 0);
    EXPECT_EQ(finish->RoutineCount(), 1);
    // Two points need a single wait of 0.09 s, so 0.2 s is enough. A surviving first count would
    // write values near 1300 over the 1502.
    engine.StepSeconds(0.2);
    EXPECT_EQ(ShownPoints(), 1502);
}

TEST_F(GameFinishTest, ProgressIsTruncatedPercentWithinTheRangeAndZeroForAnEmptyOne) {
    struct Case {
        int points;
        RankPointsRange range;
        int shown;
    };
    // 1299 gives 99.5 percent, cut to 99. Points outside the range are held at 0 or 100, a range
    // of no width gives 0 instead of a division by zero, and INT_MIN minus 500 would not fit in an
    // int.
    for (const Case c :
         {Case{1250, {1100, 1300, 1}, 75}, Case{1299, {1100, 1300, 1}, 99}, Case{1101, {1100, 1300, 1}, 0},
          Case{3000, {2700, 2800, 9}, 100}, Case{400, {500, 1100, 0}, 0}, Case{700, {700, 700, 3}, 0},
          Case{INT_MAX, {500, 1100, 0}, 100}, Case{INT_MIN, {500, 1100, 0}, 0}}) {
        SCOPED_TRACE(c.points);
        finish->setProgress(c.points, c.range);
        EXPECT_EQ(ShownProgress(), c.shown);
    }
}

} // namespace
} // namespace bf
