#include "server/bots/BotBrain.h"
#include "server/bots/BotSimulation.h"

#include <gtest/gtest.h>

#include <set>

namespace bfs {
namespace {

TEST(BotBrainTest, NeverShootsACellTwiceAndSinksEveryFleetWithinTheBoard) {
    for (const auto level : {BotLevel::Easy, BotLevel::Hard}) {
        for (std::uint32_t board = 0; board < 50; ++board) {
            const int shots = BotSimulation::ShotsToSink(level, board, board + 100);
            EXPECT_GE(shots, 14);
            EXPECT_LE(shots, 100);
        }
        BotBrain brain(level, 3);
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < 100; ++i) {
            const auto cell = brain.NextShot();
            EXPECT_TRUE(seen.insert(cell).second) << cell.first << "," << cell.second;
            brain.Learn(cell.first, cell.second, false, false, 0, 0, 0, false);
        }
    }
}

TEST(BotBrainTest, FollowsTheLineOfTwoHitsAndLeavesASunkShipAlone) {
    BotBrain hard(BotLevel::Hard, 1);
    hard.Learn(4, 4, true, false, 0, 0, 0, false);
    hard.Learn(5, 4, true, false, 0, 0, 0, false);
    for (int i = 0; i < 20; ++i) {
        BotBrain copy = hard;
        const auto cell = copy.NextShot();
        EXPECT_TRUE(cell == std::make_pair(3, 4) || cell == std::make_pair(6, 4))
            << cell.first << "," << cell.second;
        hard.NextShot(); // moves the random draw on
    }
    // The two hits were a sunk size-2 ship: nothing left to target, so it hunts on its pattern.
    hard.Learn(5, 4, true, true, 2, 4, 4, true);
    const auto hunt = hard.NextShot();
    EXPECT_EQ((hunt.first + hunt.second) % 3, 0) << "the parity of the shortest ship afloat (3)";
}

TEST(BotBrainTest, TheLevelsAreOrderedAndTheRandomShooterChecksTheSimulation) {
    const double random = BotSimulation::AverageShots(std::nullopt, 400, 11);
    const double easy = BotSimulation::AverageShots(BotLevel::Easy, 400, 11);
    const double hard = BotSimulation::AverageShots(BotLevel::Hard, 400, 11);
    // 14 x 101 / 15: the expected position of the last of 14 ship cells in 100 shuffled cells.
    EXPECT_NEAR(random, 94.27, 1.0);
    EXPECT_LT(easy, 75);
    EXPECT_LT(hard, easy - 5);
}

} // namespace
} // namespace bfs
