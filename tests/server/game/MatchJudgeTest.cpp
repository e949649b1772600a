#include "server/game/MatchJudge.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;

// Both seats' fleets: seat 0's along the top rows, seat 1's down the left columns.
constexpr const char* TopRows = "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";
constexpr const char* LeftColumns = "2 0 0 False 3 1 0 False 4 2 0 False 5 3 0 False";

class RecordedLines : public MatchJudge::Output {
public:
    void Send(int seat, std::string line) override { lines[static_cast<std::size_t>(seat)].push_back(line); }
    std::string Last(int seat) const {
        const auto& list = lines[static_cast<std::size_t>(seat)];
        return list.empty() ? "<none>" : list.back();
    }
    std::vector<std::string> lines[2];
};

class MatchJudgeTest : public testing::Test {
protected:
    static std::vector<std::string_view> Split(const std::string& text) {
        static std::vector<std::string> storage;
        storage.clear();
        std::istringstream in(text);
        for (std::string field; in >> field;) {
            storage.push_back(field);
        }
        return {storage.begin(), storage.end()};
    }

    MatchJudge::Verdict Place(int seat, const std::string& fleet) {
        return judge.PlaceShips(seat, Split(fleet), now);
    }

    // Both place the fixed fleets; returns the seat that shoots first.
    int PlaceBoth() {
        Place(0, TopRows);
        Place(1, LeftColumns);
        EXPECT_EQ(judge.CurrentPhase(), MatchJudge::Phase::Shooting);
        return judge.Turn();
    }

    // The seat on turn shoots at the cell, or at a miss for the other when it is not its cell.
    MatchJudge::Verdict ShootAs(int seat, int x, int y) { return judge.Shoot(seat, x, y, now); }

    MatchSettings settings;
    RecordedLines out;
    GameTime now{1000000};
    MatchJudge judge{settings, out, 3, now};
};

TEST_F(MatchJudgeTest, KeepsALegalFleetAndReplacesAnIllegalOneWithARandomLegalFleet) {
    EXPECT_EQ(Place(0, TopRows), MatchJudge::Verdict::Accepted);
    EXPECT_EQ(out.Last(0), std::string("SHIPS_PLACED ") + TopRows);
    EXPECT_EQ(Place(0, LeftColumns), MatchJudge::Verdict::AlreadyPlaced);

    // Two ships of size 2: the board rules pass it, the fleet rule does not.
    EXPECT_EQ(Place(1, "2 0 0 True 2 0 5 True 4 0 2 True 5 0 3 True"), MatchJudge::Verdict::Accepted);
    const auto placed = out.lines[1].front();
    ASSERT_EQ(placed.rfind("SHIPS_PLACED ", 0), 0u);
    const auto fields = Split(placed.substr(13));
    EXPECT_TRUE(Fleet::FromFields(fields)) << placed;
    EXPECT_EQ(judge.FleetOf(1)->Fields(), placed.substr(13));
}

TEST_F(MatchJudgeTest, PlacementTimeLimitFixesRandomFleetsAndStartsShooting) {
    Place(0, TopRows);
    // The limit counts from "MATCH_FOUND": the client's pause, its placement time and the grace.
    const GameTime limit = now + settings.matchFoundPause +
                           std::chrono::seconds(settings.timers.maxSecondsForPlacement) + settings.grace;
    judge.Advance(limit - 1ms);
    EXPECT_EQ(judge.CurrentPhase(), MatchJudge::Phase::Placement);
    judge.Advance(limit);
    ASSERT_EQ(judge.CurrentPhase(), MatchJudge::Phase::Shooting);
    ASSERT_EQ(out.lines[1].size(), 2u);
    EXPECT_EQ(out.lines[1][0].rfind("SHIPS_PLACED ", 0), 0u);
    EXPECT_EQ(out.lines[0].size(), 2u); // its own SHIPS_PLACED came earlier, once
    const int first = judge.Turn();
    EXPECT_EQ(out.Last(first), "SHOOTING_STARTS YOU_FIRST");
    EXPECT_EQ(out.Last(1 - first), "SHOOTING_STARTS OPPONENT_FIRST");
}

TEST_F(MatchJudgeTest, EitherSeatMayShootFirst) {
    bool started[2] = {false, false};
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        RecordedLines lines;
        MatchJudge other(settings, lines, seed, now);
        other.PlaceShips(0, Split(TopRows), now);
        other.PlaceShips(1, Split(LeftColumns), now);
        started[other.Turn()] = true;
    }
    EXPECT_TRUE(started[0] && started[1]);
}

TEST_F(MatchJudgeTest, IgnoresShotsOutOfTurnOffTheBoardOrAtCellsShotBefore) {
    EXPECT_EQ(ShootAs(0, 0, 0), MatchJudge::Verdict::WrongPhase);
    const int first = PlaceBoth();
    const int second = 1 - first;
    EXPECT_EQ(ShootAs(second, 5, 5), MatchJudge::Verdict::NotYourTurn);
    EXPECT_EQ(ShootAs(first, 10, 0), MatchJudge::Verdict::OffBoard);
    EXPECT_EQ(ShootAs(first, 0, -1), MatchJudge::Verdict::OffBoard);
    EXPECT_EQ(ShootAs(first, 9, 9), MatchJudge::Verdict::Accepted);
    EXPECT_EQ(ShootAs(second, 9, 9), MatchJudge::Verdict::Accepted); // the same cell on the other board
    EXPECT_EQ(ShootAs(first, 9, 9), MatchJudge::Verdict::AlreadyShot);
    EXPECT_EQ(judge.Shots().size(), 2u);
    EXPECT_EQ(judge.Turn(), first);
}

TEST_F(MatchJudgeTest, AnswersBothSidesPassesTheTurnAfterEveryShotAndRevealsASunkShip) {
    const int first = PlaceBoth();
    const int second = 1 - first;
    // The first shooter aims at the other's size-2 ship, whose anchor is (0, 0) on both boards; the
    // other misses in between.
    ASSERT_EQ(ShootAs(first, 0, 0), MatchJudge::Verdict::Accepted);
    EXPECT_EQ(out.Last(first), "MY_SHOT_RESULT True 0 0 False 0 0 0 False");
    EXPECT_EQ(out.Last(second), "OPPONENT_SHOT_RESULT True 0 0 False 0 0 0 False");
    EXPECT_EQ(judge.Turn(), second); // a hit passes the turn too
    ASSERT_EQ(ShootAs(second, 9, 9), MatchJudge::Verdict::Accepted);
    EXPECT_EQ(out.Last(second), "MY_SHOT_RESULT False 9 9 False 0 0 0 False");
    // The second cell of the size-2 ship: (1, 0) for the top rows, (0, 1) for the left columns.
    const bool targetIsTopRows = second == 0;
    ASSERT_EQ(ShootAs(first, targetIsTopRows ? 1 : 0, targetIsTopRows ? 0 : 1),
              MatchJudge::Verdict::Accepted);
    const std::string reveal = targetIsTopRows ? "True 1 0 True 2 0 0 True" : "True 0 1 True 2 0 0 False";
    EXPECT_EQ(out.Last(first), "MY_SHOT_RESULT " + reveal);
    EXPECT_EQ(out.Last(second), "OPPONENT_SHOT_RESULT " + reveal);
    EXPECT_TRUE(judge.Shots().back().sunk);
}

TEST_F(MatchJudgeTest, SinkingTheLastShipWinsTheMatch) {
    const int first = PlaceBoth();
    const int second = 1 - first;
    const bool targetIsTopRows = second == 0;
    int misses = 0;
    for (int ship = 0; ship < 4; ++ship) {
        for (int i = 0; i < ship + 2; ++i) {
            ASSERT_EQ(ShootAs(first, targetIsTopRows ? i : ship, targetIsTopRows ? ship : i),
                      MatchJudge::Verdict::Accepted);
            if (judge.CurrentPhase() == MatchJudge::Phase::Over) {
                break;
            }
            // Misses in the bottom rows, open water on both boards.
            const int cell = 99 - misses++;
            ASSERT_EQ(ShootAs(second, cell % 10, cell / 10), MatchJudge::Verdict::Accepted);
        }
    }
    ASSERT_TRUE(judge.Result());
    EXPECT_EQ(judge.Result()->winner, first);
    EXPECT_EQ(judge.Result()->reason, MatchJudge::EndReason::FleetSunk);
    EXPECT_EQ(judge.Shots().size(), 14u + 13u);
    EXPECT_EQ(ShootAs(second, 8, 8), MatchJudge::Verdict::WrongPhase);
}

TEST_F(MatchJudgeTest, ShootsForAPlayerWhoLetsTheTurnRunOutAndThreeInARowLose) {
    const int first = PlaceBoth();
    const int second = 1 - first;
    const GameTime turn = std::chrono::seconds(settings.timers.maxSecondsPerShoot) + settings.grace;

    // The first shooter lets its turn run out twice, shooting itself in between once.
    now += turn;
    judge.Advance(now);
    ASSERT_EQ(judge.Shots().size(), 1u);
    EXPECT_TRUE(judge.Shots()[0].automatic);
    EXPECT_EQ(judge.Shots()[0].shooter, first);
    EXPECT_EQ(out.Last(first).rfind("MY_SHOT_RESULT ", 0), 0u);
    ASSERT_EQ(ShootAs(second, 9, 9), MatchJudge::Verdict::Accepted);
    now += turn;
    judge.Advance(now);
    ASSERT_EQ(ShootAs(second, 9, 8), MatchJudge::Verdict::Accepted);
    ASSERT_EQ(ShootAs(first, 9, 9), MatchJudge::Verdict::Accepted); // resets its count
    ASSERT_EQ(ShootAs(second, 9, 7), MatchJudge::Verdict::Accepted);

    // Now three in a row: two automatic shots, and the third time the match is lost.
    for (int round = 0; round < 2; ++round) {
        now += turn;
        judge.Advance(now);
        ASSERT_EQ(ShootAs(second, 8, 9 - round), MatchJudge::Verdict::Accepted);
    }
    EXPECT_EQ(judge.CurrentPhase(), MatchJudge::Phase::Shooting);
    // A long silence applies every limit that ran out, not just one.
    judge.Advance(now + 10 * turn);
    ASSERT_TRUE(judge.Result());
    EXPECT_EQ(judge.Result()->winner, second);
    EXPECT_EQ(judge.Result()->reason, MatchJudge::EndReason::TimedOut);
}

TEST_F(MatchJudgeTest, GivingUpOrLeavingLosesInEveryPhase) {
    judge.GiveUp(1, now);
    ASSERT_TRUE(judge.Result());
    EXPECT_EQ(judge.Result()->winner, 0);
    EXPECT_EQ(judge.Result()->reason, MatchJudge::EndReason::GaveUp);
    judge.Leave(0, now); // over already: changes nothing
    EXPECT_EQ(judge.Result()->winner, 0);

    RecordedLines lines;
    MatchJudge shooting(settings, lines, 5, now);
    shooting.PlaceShips(0, Split(TopRows), now);
    shooting.PlaceShips(1, Split(LeftColumns), now);
    shooting.Leave(0, now);
    ASSERT_TRUE(shooting.Result());
    EXPECT_EQ(shooting.Result()->winner, 1);
    EXPECT_EQ(shooting.Result()->reason, MatchJudge::EndReason::Left);
    EXPECT_FALSE(shooting.Deadline());
}

} // namespace
} // namespace bfs
