/*
 * Keeps the player's fleet and switches the large board between placement and shooting. The static
 * PositionShip is the one place here that writes a boat's record and its display, so the two agree
 * after each lay. ShuffleShips uses the board grid to find free cells, then fills boats with the
 * very records the ships carry. Later moves therefore show in boats, while board still describes
 * the last shuffle.
 */
#include "board/GameBoard.h"

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "common/GameValidator.h"
#include "platform/GameObject.h"
#include "platform/Platform.h"
#include "platform/Random.h"

#include <stdexcept>
#include <string>

namespace bf {
GameBoard::GameBoard() {
    OnMessage("ShuffleShips", [this] { ShuffleShips(); });
}

void GameBoard::OnShown() {
    ShuffleShips();
}

void GameBoard::PositionShip(GameObject& ship, std::int32_t x, std::int32_t y, bool isHorizontal,
                             bool minimap) {
    // Throws for an object without a boat before anything has been changed.
    Boat& boat = BoatHolder::RecordOf(ship);
    boat.X = x;
    boat.Y = y;
    boat.IsHorizontal = isHorizontal;

    const GridMapping& mapping = minimap ? MiniBoardMapping : LargeBoardMapping;
    const Vector3 position = ship.LocalPosition();
    // On the large board, cell (3, 2) lands at x = -7.228 + 3 * 1.3225555, about -3.26, and y =
    // 2.8 - 2 * 1.32 = 0.16; the depth is kept.
    ship.SetLocalPosition(
        {static_cast<float>(mapping.XOf(x)), static_cast<float>(mapping.YOf(y)), position.z});
    const Vector3 rotation = ship.LocalRotation();
    // A turn of -90 degrees points the ship's x axis down the display, the way rows grow.
    ship.SetLocalRotation({rotation.x, rotation.y, isHorizontal ? 0.0f : -90.0f});
}

void GameBoard::PositionShip(std::int32_t boatSize, std::int32_t x, std::int32_t y, bool isHorizontal,
                             bool minimap) {
    PositionShip(ShipOfSize(boatSize), x, y, isHorizontal, minimap);
}

GameObject& GameBoard::ShipOfSize(const std::array<GameObject*, 4>& ships, std::int32_t size) {
    // The range test comes first, so the index stays within 0 to 3; an unset ship ends in the same
    // error as a wrong size.
    GameObject* ship = size >= 2 && size <= 5 ? ships[static_cast<std::size_t>(size - 2)] : nullptr;
    if (ship == nullptr) {
        throw std::invalid_argument(std::string(NoBoatOfSizeMessage) + std::to_string(size));
    }
    return *ship;
}

GameObject& GameBoard::ShipOfSize(std::int32_t size) const {
    return ShipOfSize({Boat2, Boat3, Boat4, Boat5}, size);
}

void GameBoard::ShuffleShips() {
    // Both must be emptied first: old cells would block the new draw, and old records would stay
    // in the list beside the new ones.
    boats = {};
    board = {};
    Random& random = GetPlatform().random;
    for (const std::int32_t size : {2, 3, 4, 5}) {
        bool horizontal = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        // Draws again until the ship overlaps none laid before; ships may touch. A place is always
        // left: before size 5 at most 2 + 3 + 4 = 9 cells are taken, so one of the ten rows is
        // empty.
        do {
            horizontal = random.Range(0.0f, 1.0f) > 0.5f;
            // The upper bound has to be exclusive: a horizontal size 5 draws x from 0 to 5, so its
            // last cell is at most column 9.
            x = random.Range(0, horizontal ? 11 - size : 10);
            y = random.Range(0, horizontal ? 10 : 11 - size);
        } while (!CellsFree(size, x, y, horizontal));
        Occupy(size, x, y, horizontal);
        if (size < 2 || size > 5) {
            throw std::invalid_argument(std::string(UnknownBoatSizeMessage));
        }
        GameObject& ship = ShipOfSize(size);
        PositionShip(ship, x, y, horizontal, false);
        // The holder cannot be null here, as PositionShip has just thrown for a ship without one.
        // Sharing the pointer lets later drags and key moves reach the fleet list.
        boats.push_back(ship.GetComponent<BoatHolder>()->boat);
    }
}

bool GameBoard::CellsFree(std::int32_t size, std::int32_t x, std::int32_t y, bool horizontal) const {
    for (std::int32_t i = 0; i < size; ++i) {
        // Has no bounds check; the caller must pass an anchor from which the whole ship fits.
        if ((horizontal ? board[x + i][y] : board[x][y + i]) != 0) {
            return false;
        }
    }
    return true;
}

void GameBoard::Occupy(std::int32_t size, std::int32_t x, std::int32_t y, bool horizontal) {
    for (std::int32_t i = 0; i < size; ++i) {
        (horizontal ? board[x + i][y] : board[x][y + i]) = size;
    }
}

void GameBoard::StartShooting() {
    SetShown(ShipsHolder, false);
    SetShown(ButtonsShootingGrid, true);
}

std::size_t GameBoard::CellIndex(std::int32_t x, std::int32_t y) {
    // An off-board coordinate would otherwise name another row's cell (x = 10 is the next row).
    if (!GameValidator::ValidateShot(x, y)) {
        throw std::out_of_range("no cell at " + std::to_string(x) + ", " + std::to_string(y));
    }
    // Cell (3, 4) is index 43.
    return static_cast<std::size_t>(x + 10 * y);
}

GameObject* GameBoard::GetSquareByPos(std::int32_t x, std::int32_t y) const {
    return Squares.at(CellIndex(x, y));
}

GameObject* GameBoard::GetDestroyedBoat(std::int32_t boatType) const {
    switch (boatType) {
    case 2:
        return RevealedBoat2;
    case 3:
        return RevealedBoat3;
    case 4:
        return RevealedBoat4;
    case 5:
        return RevealedBoat5;
    default:
        return nullptr;
    }
}

// Changes only what is shown; the boats' records and the occupancy grid stay as they are.
void GameBoard::Reset() {
    SetShown(ShipsHolder, true);
    SetShown(ButtonsShootingGrid, false);
    for (auto* cell : Squares) {
        if (auto* square = cell != nullptr ? cell->GetComponent<BoardSquare>() : nullptr) {
            square->ShowClean();
        }
    }
    for (auto* revealed : {RevealedBoat2, RevealedBoat3, RevealedBoat4, RevealedBoat5}) {
        SetShown(revealed, false);
    }
}

} // namespace bf
