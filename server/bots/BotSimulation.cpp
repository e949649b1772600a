/*
 * Plays a shooter against one random fleet until all ship cells are hit, and averages the shots
 * over many boards. The bot levels go through the same NextShot and Learn cycle as in a match.
 */
#include "server/bots/BotSimulation.h"

#include "server/game/Fleet.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace bfs {

int BotSimulation::ShotsToSink(std::optional<BotLevel> level, std::uint32_t boardSeed,
                               std::uint32_t shooterSeed) {
    std::mt19937 boardRandom(boardSeed);
    const auto fleet = Fleet::Random(boardRandom);
    std::array<int, 6> hitsBySize{};
    int hits = 0;
    if (!level) {
        // A random order of all 100 cells: the fleet is sunk at the position of its last cell.
        std::array<int, 100> order{};
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 random(shooterSeed);
        std::shuffle(order.begin(), order.end(), random);
        for (int shot = 0; shot < 100; ++shot) {
            // Cell 37 is x 7, y 3. The hit is counted only when SizeAt finds a ship there.
            if (fleet.SizeAt(order[static_cast<std::size_t>(shot)] % 10,
                             order[static_cast<std::size_t>(shot)] / 10) &&
                ++hits == Fleet::CellCount) {
                return shot + 1;
            }
        }
        return 100;
    }
    BotBrain brain(*level, shooterSeed);
    for (int shot = 1; shot <= 100; ++shot) {
        const auto [x, y] = brain.NextShot();
        const int size = fleet.SizeAt(x, y);
        bool sunk = false;
        if (size != 0) {
            ++hits;
            // Sizes identify ships here, so the third hit on size 3 is the one that sinks it.
            sunk = ++hitsBySize[static_cast<std::size_t>(size)] == size;
        }
        // A miss has no ship, so size 2 merely fills the arguments; Learn reads them only for a
        // sinking.
        const auto& ship = fleet.Ship(size != 0 ? size : 2);
        brain.Learn(x, y, size != 0, sunk, size, ship.X, ship.Y, ship.IsHorizontal);
        if (hits == Fleet::CellCount) {
            return shot;
        }
    }
    return 100;
}

double BotSimulation::AverageShots(std::optional<BotLevel> level, int boards, std::uint32_t seed) {
    long long total = 0;
    for (int board = 0; board < boards; ++board) {
        // Seed 1 gives boards 1, 2, 3 and shooters 7920, 7921, 7922. The level plays no part, so
        // all shooters meet the same fleets.
        total += ShotsToSink(level, seed + static_cast<std::uint32_t>(board),
                             seed * 7919u + static_cast<std::uint32_t>(board) + 1u);
    }
    // Needs at least one board, as zero would give NaN.
    return static_cast<double>(total) / boards;
}

} // namespace bfs
