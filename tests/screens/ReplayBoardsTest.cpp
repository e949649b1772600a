#include "screens/ReplayBoards.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace bf {
namespace {

using Cell = ReplayBoards::Cell;

// Own fleet along the top rows, the opponent's down the right-hand columns.
MatchReplayData Replay(std::vector<ReplayShot> shots) {
    MatchReplayData replay;
    replay.myFleet = "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";
    replay.opponentFleet = "2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False";
    replay.shots = std::move(shots);
    return replay;
}

// A board as rows of letters: . water, S ship, o miss, X hit, # sunk.
std::vector<std::string> Rows(const ReplayBoards::Grid& grid) {
    std::vector<std::string> rows(10, std::string(10, '.'));
    for (int k = 0; k < 100; ++k) {
        const char letters[] = {'.', 'S', 'o', 'X', '#'};
        rows[static_cast<std::size_t>(k / 10)][static_cast<std::size_t>(k % 10)] =
            letters[static_cast<int>(grid[static_cast<std::size_t>(k)])];
    }
    return rows;
}

TEST(ReplayBoards, TheOpponentsFleetShowsOnlyWhereRevealedUntilTheLastShot) {
    // Mine at (9,0) hits, theirs misses at (5,5), mine sinks the two-cell ship at (9,0)-(9,1),
    // theirs hits (0,0), mine misses at (0,9).
    const ReplayBoards boards(Replay({{true, 9, 0, true, false, false, 1000},
                                      {false, 5, 5, false, false, false, 2000},
                                      {true, 9, 1, true, true, false, 3000},
                                      {false, 0, 0, true, false, true, 4000},
                                      {true, 0, 9, false, false, false, 5000}}));
    ASSERT_EQ(boards.ShotCount(), 5u);

    const auto start = Rows(boards.Opponent(0));
    EXPECT_EQ(start, std::vector<std::string>(10, "..........")) << "nothing of theirs shows before a shot";
    EXPECT_EQ(Rows(boards.Opponent(1))[0], ".........X");
    EXPECT_EQ(Rows(boards.Opponent(1))[1], "..........") << "the rest of the hit ship stays hidden";
    EXPECT_EQ(Rows(boards.Opponent(3))[0], ".........#");
    EXPECT_EQ(Rows(boards.Opponent(3))[1], ".........#") << "a sunk ship shows whole";
    EXPECT_EQ(Rows(boards.Opponent(4))[2], "..........");

    // After the last shot every ship of theirs shows.
    const auto end = Rows(boards.Opponent(5));
    EXPECT_EQ(end[0], "......SSS#");
    EXPECT_EQ(end[2], "......SSS.");
    EXPECT_EQ(end[4], "......S...");
    EXPECT_EQ(end[9], "o.........");

    // The own fleet shows throughout, with their shots on it.
    EXPECT_EQ(Rows(boards.Own(0))[0], "SS........");
    EXPECT_EQ(Rows(boards.Own(5))[0], "XS........");
    EXPECT_EQ(Rows(boards.Own(5))[5], ".....o....");
    EXPECT_EQ(Rows(boards.Own(3))[0], "SS........") << "a shot still to come is not shown";
}

TEST(ReplayBoards, AReplayThatCannotStandOnTheBoardIsRefused) {
    struct Case {
        const char* why;
        std::string fleet;
        ReplayShot shot;
    };
    const Case cases[] = {
        {"a fleet of too few fields", "2 0 0 True", {}},
        {"a ship running off the board", "2 9 0 True 3 0 1 True 4 0 2 True 5 0 3 True", {}},
        {"a negative anchor", "2 -1 0 True 3 0 1 True 4 0 2 True 5 0 3 True", {}},
        {"a shot off the board", "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True", {true, 10, 0}},
        {"a shot above the board", "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True", {false, 0, -1}},
    };
    for (const auto& c : cases) {
        auto replay = Replay({c.shot});
        replay.myFleet = c.fleet;
        EXPECT_THROW(ReplayBoards{replay}, std::invalid_argument) << c.why;
    }
}

} // namespace
} // namespace bf
