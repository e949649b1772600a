/*
 * Rebuilds the two boards of a recorded match as they stood after a given number of shots. The
 * constructor decodes both fleets and rejects ships and shots outside the 10 by 10 grid, so the
 * drawing code can index without further checks. Each board is computed from scratch by replaying
 * the shots from the first, so stepping back needs no undo.
 */
#include "screens/ReplayBoards.h"

#include "common/FleetCodec.h"
#include "common/ProtocolFields.h"

#include <stdexcept>

namespace bf {

namespace {

std::array<Boat, 4> ReadFleet(const std::string& text) {
    const auto ships = FleetCodec::Decode(ProtocolFields::Split(text));
    for (const auto& ship : ships) {
        // The last cell is the start plus Size - 1 along the ship's direction: a horizontal ship
        // of size 4 at X 6 ends at 9 and fits, at X 7 it ends at 10 and throws.
        const int endX = ship.X + (ship.IsHorizontal ? ship.Size - 1 : 0);
        const int endY = ship.Y + (ship.IsHorizontal ? 0 : ship.Size - 1);
        if (ship.X < 0 || ship.Y < 0 || endX > 9 || endY > 9) {
            throw std::invalid_argument("a ship of the replay lies off the board");
        }
    }
    return ships;
}

std::size_t IndexOf(int x, int y) {
    // Row by row: x 3, y 2 gives cell 23.
    return static_cast<std::size_t>(x + 10 * y);
}

template <typename Visit> void ForEachCell(const Boat& ship, Visit visit) {
    for (int i = 0; i < ship.Size; ++i) {
        visit(IndexOf(ship.X + (ship.IsHorizontal ? i : 0), ship.Y + (ship.IsHorizontal ? 0 : i)));
    }
}

} // namespace

ReplayBoards::ReplayBoards(const MatchReplayData& replay)
    : myFleet_(ReadFleet(replay.myFleet)), opponentFleet_(ReadFleet(replay.opponentFleet)),
      shots_(replay.shots) {
    for (const auto& shot : shots_) {
        if (shot.x < 0 || shot.x > 9 || shot.y < 0 || shot.y > 9) {
            throw std::invalid_argument("a shot of the replay lies off the board");
        }
    }
}

ReplayBoards::Grid ReplayBoards::Own(std::size_t step) const {
    return Board(myFleet_, false, true, step);
}

ReplayBoards::Grid ReplayBoards::Opponent(std::size_t step) const {
    // The whole fleet shows once step reaches the shot count, so a match without shots shows it at
    // step 0.
    return Board(opponentFleet_, true, step >= shots_.size(), step);
}

// Paints in layers, and the order matters: ships first, shots over them, sunk ships last, because
// sinking is read from the hits already painted.
ReplayBoards::Grid ReplayBoards::Board(const std::array<Boat, 4>& fleet, bool shotsByMe, bool showAllShips,
                                       std::size_t step) const {
    Grid grid;
    grid.fill(Cell::Water);
    if (showAllShips) {
        for (const auto& ship : fleet) {
            ForEachCell(ship, [&](std::size_t cell) { grid[cell] = Cell::Ship; });
        }
    }
    std::array<bool, 100> shotAt{};
    // The second condition lets a step beyond the last shot give the final board.
    for (std::size_t k = 0; k < step && k < shots_.size(); ++k) {
        const auto& shot = shots_[k];
        // The shots of both players share one list, and step counts them together: after 5 shots,
        // 3 of them the player's, the opponent's board carries 3 and the own board 2.
        if (shot.mine != shotsByMe) {
            continue;
        }
        const auto cell = IndexOf(shot.x, shot.y);
        shotAt[cell] = true;
        // The match's own verdict, so a replay shows what the players were told.
        grid[cell] = shot.hit ? Cell::Hit : Cell::Miss;
    }
    // A ship whose every cell has been hit is sunk, and the match revealed it whole.
    for (const auto& ship : fleet) {
        // Tested against the fleet even when its ships are not painted, so an opponent's ship
        // appears as Sunk with its last hit while the others stay hidden.
        bool sunk = true;
        ForEachCell(ship, [&](std::size_t cell) { sunk = sunk && shotAt[cell] && grid[cell] == Cell::Hit; });
        if (sunk) {
            ForEachCell(ship, [&](std::size_t cell) { grid[cell] = Cell::Sunk; });
        }
    }
    return grid;
}

} // namespace bf
