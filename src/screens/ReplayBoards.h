#pragma once

#include "account/MatchLogItems.h"
#include "common/Boat.h"

#include <array>
#include <cstddef>
#include <vector>

namespace bf {

// What both boards of a replayed match show after a number of its shots: the player's own board
// with the opponent's shots on it, and the opponent's side with the player's shots. Of the
// opponent's fleet only what the match revealed shows (the cells hit, the ships sunk) until the
// last shot, after which all of it does.
class ReplayBoards {
public:
    enum class Cell { Water, Ship, Miss, Hit, Sunk };
    using Grid = std::array<Cell, 100>; // index X + 10 * Y

    // Throws std::invalid_argument when a fleet cannot be read or a shot lies off the board.
    explicit ReplayBoards(const MatchReplayData& replay);

    std::size_t ShotCount() const { return shots_.size(); }

    // The boards after the first `step` shots (0 to ShotCount()).
    Grid Own(std::size_t step) const;
    Grid Opponent(std::size_t step) const;

private:
    // The board a fleet stands on after the shots fired at it among the first `step`.
    Grid Board(const std::array<Boat, 4>& fleet, bool shotsByMe, bool showAllShips, std::size_t step) const;

    std::array<Boat, 4> myFleet_{};
    std::array<Boat, 4> opponentFleet_{};
    std::vector<ReplayShot> shots_;
};

} // namespace bf
