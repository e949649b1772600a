/*
 * Maps points to a rank, to a percentage within that rank and to the one icon shown for it. Each
 * test works on a single icon component that the fixture creates and steps once. SetRank depends
 * on the range lookup, so the table and its boundaries are checked first, then the percentages,
 * then the visible icons.
 */
#include "UiTestScene.h"

#include "platform/Displays.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"

#include <climits>

namespace bf::test {
namespace {

// A rank icon with its ten placeholder icons, started in a headless scene.
class RankTest : public UiTestScene {
protected:
    RankTest() : icon(BasicRankIcon::AddTo(engine.scene.CreateObject("Rank"), {1, 1}, 5)) { engine.Step(); }

    // Returns indices into the icon list, which are the rank numbers.
    std::vector<int> ShownIcons() const {
        std::vector<int> shown;
        for (std::size_t i = 0; i < icon.RankstList.size(); ++i) {
            if (icon.RankstList[i]->ActiveSelf()) {
                shown.push_back(static_cast<int>(i));
            }
        }
        return shown;
    }

    BasicRankIcon& icon;
};

// A boundary value belongs to the rank that ends there: 1100 is still rank 0 and 1101 is rank 1.
// Points below the table fall to rank 0, and rank 9 has no upper end.
TEST_F(RankTest, PointsMapToTheRankTableWithSharedBoundariesGoingToTheLowerRank) {
    const struct {
        int points;
        int rank;
    } cases[] = {
        {INT_MIN, 0}, {-40, 0},  {0, 0},    {499, 0},  {500, 0},   {1100, 0},    {1101, 1}, {1300, 1},
        {1301, 2},    {1500, 2}, {1700, 3}, {1900, 4}, {2100, 5},  {2300, 6},    {2500, 7}, {2501, 8},
        {2700, 8},    {2701, 9}, {2800, 9}, {2801, 9}, {10000, 9}, {INT_MAX, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(icon.GetCurrentRange(c.points).RankIndex, c.rank);
    }
    // Below 500 lies in no rank: such a player is shown the whole of rank 0, at its start.
    EXPECT_EQ(icon.GetCurrentRange(120), RankPointsRange(500, 1100, 0));
}

// The percentage counts from the lower boundary, so 1199 in 1100 to 1300 gives 99 * 100 / 200 =
// 49.5, cut to 49. Points below the range give 0, while those above it are not limited: 3000 in
// 2700 to 2800 gives 300.
TEST_F(RankTest, ProgressWithinTheRankTruncatesAndMayPassOneHundred) {
    const struct {
        int points;
        int percent;
    } cases[] = {
        {500, 0},     {1100, 100},
        {1101, 0},    {1199, 49},
        {1250, 75},   {2699, 99},
        {2750, 50},   {3000, 300},
        {499, 0},     {-100, 0},
        {INT_MIN, 0}, {INT_MAX, 2147480947}, // (INT_MAX - 2700) * 100 / 100, without overflowing on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(icon.GetCurrentRange(c.points).ProgressPercent(c.points), c.percent);
    }
    // A range of no width would divide by zero, so it reports 0 for any of these points.
    const RankPointsRange empty(700, 700, 3);
    EXPECT_EQ(empty.ProgressPercent(700), 0);
    EXPECT_EQ(empty.ProgressPercent(900), 0);
}

TEST_F(RankTest, SetRankShowsExactlyTheOneIconOfTheRank) {
    // The ranks jump up and down, so an icon left visible from the previous pass would show up as
    // a second index.
    for (const auto& [points, rank] : {std::pair{2750, 9}, {1101, 1}, {-3, 0}, {2700, 8}, {500, 0}}) {
        SCOPED_TRACE(points);
        icon.SetRank(points);
        EXPECT_EQ(ShownIcons(), std::vector<int>{rank});
    }
    ASSERT_EQ(icon.RankstList.size(), 10u);
    EXPECT_EQ(icon.RankstList[7]->GetComponent<ImageDisplay>()->image, "rank_7");
}

TEST_F(RankTest, AnIconListShorterThanTheTableHidesAllAndLogsInsteadOfFailing) {
    // Indices 0 to 4 remain, while 2000 points lie between 1900 and 2100 and so need index 5, the
    // first one missing.
    icon.RankstList.resize(5);
    icon.SetRank(2000);
    EXPECT_TRUE(ShownIcons().empty());
    EXPECT_TRUE(engine.platform.log.Contains("no icon for rank 5"));
}

} // namespace
} // namespace bf::test
