#pragma once

#include "board/GridMapping.h"
#include "common/Boat.h"
#include "platform/Component.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace bf {

// The player's own board: the occupancy grid of the last random placement, the fleet, and the
// display objects of the placement look (ships) and the shooting look (the opponent's grid).
class GameBoard : public Component {
public:
    // The prefix of the error for a size with no ship; the size follows in decimal.
    static constexpr std::string_view NoBoatOfSizeMessage = "can not find the boat with size ";
    // The error of a random placement asked for a size outside the fleet.
    static constexpr std::string_view UnknownBoatSizeMessage = "unknown boat size";

    // Registers the shuffle handler, which the scene's shuffle button invokes by name.
    GameBoard();

    // Occupancy of the last random placement, indexed [X][Y]: 0 free, otherwise the covering Size.
    std::array<std::array<std::int32_t, 10>, 10> board{};
    // The fleet; after a random placement the records of the size 2, 3, 4 and 5 ships in order.
    std::vector<std::shared_ptr<Boat>> boats;

    // The player's four ship display objects, by size, each carrying its Boat.
    GameObject* Boat2 = nullptr;
    GameObject* Boat3 = nullptr;
    GameObject* Boat4 = nullptr;
    GameObject* Boat5 = nullptr;
    // The group showing the player's ships during placement.
    GameObject* ShipsHolder = nullptr;
    // The group of the shooting grid's touchable cells.
    GameObject* ButtonsShootingGrid = nullptr;
    // The 100 shooting-grid cell objects, each carrying a BoardSquare, at index X + 10 * Y.
    std::vector<GameObject*> Squares;
    // The objects that show a sunk opponent ship, by size, each carrying a Boat.
    GameObject* RevealedBoat2 = nullptr;
    GameObject* RevealedBoat3 = nullptr;
    GameObject* RevealedBoat4 = nullptr;
    GameObject* RevealedBoat5 = nullptr;

    // The fleet list itself (not a copy); a random placement refills it.
    const std::vector<std::shared_ptr<Boat>>& GetBoats() const { return boats; }

    // Lays a ship: writes its record and puts its display on the cell, turned for the direction,
    // with the mini board's mapping or the large board's. No rule is applied.
    static void PositionShip(GameObject& ship, std::int32_t x, std::int32_t y, bool isHorizontal,
                             bool minimap);

    // Lays the player's ship of this size; any size but 2 to 5 throws and lays nothing.
    void PositionShip(std::int32_t boatSize, std::int32_t x, std::int32_t y, bool isHorizontal, bool minimap);

    // Lays a new legal random fleet on the large board and rebuilds board and boats.
    void ShuffleShips();

    // Switches to the shooting look: ships hidden, shooting grid shown.
    void StartShooting();

    // The shooting-grid cell object at (x, y); throws std::out_of_range off the board or the list.
    GameObject* GetSquareByPos(std::int32_t x, std::int32_t y) const;

    // The index of cell (x, y) in a board's list of 100 cells; throws std::out_of_range off the board.
    static std::size_t CellIndex(std::int32_t x, std::int32_t y);

    // The one of four ship objects, listed by size 2 to 5, of this size; any other size or a
    // missing object throws NoBoatOfSizeMessage with the size.
    static GameObject& ShipOfSize(const std::array<GameObject*, 4>& ships, std::int32_t size);

    // The revealed-ship object for a size 2 to 5; null for any other.
    GameObject* GetDestroyedBoat(std::int32_t boatType) const;

    // Back to the placement look: ships shown, grid hidden, every cell clean, no revealed ship.
    void Reset();

protected:
    // A new placement starts whenever the board is shown.
    void OnShown() override;

private:
    // The player's ship of this size.
    GameObject& ShipOfSize(std::int32_t size) const;
    bool CellsFree(std::int32_t size, std::int32_t x, std::int32_t y, bool horizontal) const;
    void Occupy(std::int32_t size, std::int32_t x, std::int32_t y, bool horizontal);
};

} // namespace bf
