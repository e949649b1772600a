#pragma once

#include "platform/Math.h"

#include <array>

namespace bf {

class DragShip;
class GameBoard;
class GameObject;
class MiniBoard;
struct GridMapping;

// Builds the match screen's board objects with placeholder art, in world units for a portrait
// screen 15.36 units wide with the camera centred on the origin: the large board with its four
// draggable ships, the 100 cells of the shooting grid ("Cell_<row>_<column>", both from 1), the
// revealed opponent ships, and the mini board with its ships and cells.
class MatchBoardBuilder {
public:
    // Where the large board's own space sits in its parent, centring its cells across the screen.
    static constexpr Vector3 BoardPosition{1.28f, 0.5f, 0};
    // Where the mini board sits, above the large board.
    static constexpr Vector3 MiniBoardPosition{-0.085f, 8.3f, 0};

    // Draw orders, bottom to top.
    static constexpr int BoardBackgroundOrder = 0;
    static constexpr int CellButtonOrder = 1;
    // A sunk ship's wreck lies under the shot markers, so its cells still show the hits on it.
    static constexpr int RevealedShipOrder = 2;
    static constexpr int CellMarkerOrder = 3;
    static constexpr int ShipOrder = 5;
    static constexpr int MiniBackgroundOrder = 10;
    static constexpr int MiniShipOrder = 11;
    static constexpr int MiniMarkerOrder = 12;

    // References to what was built; the scene owns all of it.
    struct Objects {
        GameObject& boardObject;
        GameBoard& gameBoard;
        GameObject& shipsHolder;
        // The player's ships and their drag handlers, by size 2 to 5.
        std::array<GameObject*, 4> ships;
        std::array<DragShip*, 4> drags;
        GameObject& shootingGrid;
        // The shooting grid's cells at index X + 10 * Y, and the touchable button of each
        // (the object with the cell's hit shape, hidden once the cell has been shot at).
        std::array<GameObject*, 100> cells;
        std::array<GameObject*, 100> cellButtons;
        // The sunk opponent ships, by size 2 to 5.
        std::array<GameObject*, 4> revealedShips;
        GameObject& miniBoardObject;
        MiniBoard& miniBoard;
        std::array<GameObject*, 4> miniShips;
    };

    // Builds everything under the parent: the large board in its placement look, the mini board hidden.
    static Objects Build(GameObject& parent);

    // The middle of a board's 10 x 10 cells and their overall size, in the board's own space.
    static Vector3 GridCentre(const GridMapping& mapping);
    static Vector2 GridSize(const GridMapping& mapping);
};

} // namespace bf
