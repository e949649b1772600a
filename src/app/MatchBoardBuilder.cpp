/*
 * Assembles the match screen's two boards from a pair of grid mappings: a large one for placing
 * ships and shooting, and a mini one. Build creates the objects and hands pointers to GameBoard
 * and MiniBoard, while the helpers make the sea, ships and cells that both boards have in common.
 * Cell positions come from the mapping passed in, but ships are always built at the large board's
 * pitch and scaled down for the mini board. Ship arrays hold sizes 2 to 5 at indexes 0 to 3, and
 * cells are stored row by row, an order the loops must keep.
 */
#include "app/MatchBoardBuilder.h"

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/DragShip.h"
#include "board/GameBoard.h"
#include "board/GridMapping.h"
#include "board/MiniBoard.h"
#include "decor/WaterShimmer.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Shape.h"
#include "ui/Art.h"
#include "ui/Palette.h"

#include <string>

namespace bf {
namespace {

// How much of a cell a shot marker covers.
constexpr float MarkerShare = 0.8f;

// The large board's cell pitch as floats, used for ship art, hit shapes and shooting cells.
const float LargePitchX = static_cast<float>(LargeBoardMapping.pitchX);
const float LargePitchY = static_cast<float>(LargeBoardMapping.pitchY);

// Turns a column and row, both from 0, into a point in the board's own space. The result is local,
// so the object placed there must be a child of the board or of something at its origin.
Vector3 CellPoint(const GridMapping& mapping, int x, int y) {
    return {static_cast<float>(mapping.XOf(x)), static_cast<float>(mapping.YOf(y)), 0};
}

// A plain shape, or an image from assets/images when one is named (drawn in its own colours).
GameObject& Image(GameObject& parent, const std::string& name, Vector3 at, Vector2 size, Colour colour,
                  int order, const std::string& image = {}) {
    auto& object = parent.CreateChild(name);
    object.SetLocalPosition(at);
    object.SetDrawOrder(order);
    object.AddComponent<ImageDisplay>(size, colour, image);
    return object;
}

// A board's sea: the water image with two layers of wave crests that drift and cross-fade over it.
// The crests stay inside the water however far they drift.
GameObject& Sea(GameObject& parent, const GridMapping& mapping, int order, bool moving) {
    // Size and centre both follow from the mapping, so the water covers exactly the ten by ten
    // cells of either board.
    const Vector2 size = MatchBoardBuilder::GridSize(mapping);
    auto& water = Image(parent, "Background", MatchBoardBuilder::GridCentre(mapping), size, Palette::Untinted,
                        order, Art::Water);
    if (moving) {
        auto& shimmer = water.AddComponent<WaterShimmer>();
        // The drift is taken off at both ends: a layer that is 2 * drift shorter than the water,
        // and centred on it, has room to move by drift either way before reaching the edge.
        const Vector2 inset{size.x - 2 * shimmer.drift, size.y - 2 * shimmer.drift};
        shimmer.WavesA = Image(water, "WavesA", {}, inset, Palette::Untinted, order, Art::WavesA)
                             .GetComponent<ImageDisplay>();
        shimmer.WavesB = Image(water, "WavesB", {}, inset, Palette::Untinted, order, Art::WavesB)
                             .GetComponent<ImageDisplay>();
    }
    return water;
}

// Returns its argument, so that an object can be hidden in the same expression that builds it.
GameObject& Hidden(GameObject& object) {
    object.SetActive(false);
    return object;
}

// A ship's art, a hull seen from above: its reference point on the anchor cell, its bow along its
// own +x axis.
GameObject& ShipObject(GameObject& parent, const std::string& name, int size, const std::string& hull,
                       int order) {
    // The ship's origin is the centre of its first cell, not the middle of the hull, so placing a
    // ship on a cell means moving this object to that cell's point.
    auto& ship = parent.CreateChild(name);
    ship.SetDrawOrder(order);
    ship.AddComponent<BoatHolder>(Boat{0, 0, size, true});
    const float length = LargePitchX * static_cast<float>(size);
    // Shifts the art from the anchor cell to the middle of the ship: size 2 moves by half a pitch,
    // size 5 by two. The trimmed size leaves 0.09 free at each end and 0.15 along each side.
    Image(ship, "Art", {LargePitchX * static_cast<float>(size - 1) / 2, 0, 0},
          {length - 0.18f, LargePitchY - 0.3f}, Palette::Untinted, order, hull);
    return ship;
}

// The four parts of a cell; the button carries the cell's hit shape. A miss shows a splash and a hit
// an explosion, so the two differ in shape as well as colour; the alternative hit marker is the
// given image.
BoardSquare& Square(GameObject& cell, Vector2 size, const char* alternative, int markerOrder,
                    bool withButton) {
    // The markers all start hidden and lie on the same spot, each reachable through its own
    // pointer. Without a button the square's ButtonObject is not assigned here.
    auto& square = cell.AddComponent<BoardSquare>();
    const Vector2 marker{size.x * MarkerShare, size.y * MarkerShare};
    const Colour art = Palette::Untinted;
    square.ShotMissed = &Hidden(Image(cell, "Missed", {}, marker, art, markerOrder, Art::MissMarker));
    square.ShotSucceed = &Hidden(Image(cell, "Hit", {}, marker, art, markerOrder, Art::HitMarker));
    square.ShotAlternative = &Hidden(Image(cell, "Alternative", {}, marker, art, markerOrder, alternative));
    if (withButton) {
        // The picture covers 92% of the cell, but the hit shape below takes the full size, so a
        // touch in the visible gap between two buttons still lands on a cell.
        auto& button = Image(cell, "Button", {}, {size.x * 0.92f, size.y * 0.92f}, Palette::Cell,
                             MatchBoardBuilder::CellButtonOrder);
        button.AddComponent<BoxShape2D>(size);
        square.ButtonObject = &button;
    }
    return square;
}

// The row comes first and both numbers count from 1, although the parameters are x then y from 0:
// x = 2, y = 0 with "Cell" gives "Cell_1_3".
std::string CellName(const char* prefix, int x, int y) {
    return std::string(prefix) + "_" + std::to_string(y + 1) + "_" + std::to_string(x + 1);
}

} // namespace

// Cells 0 to 9 have their middle at 4.5 pitches from the first. The y part is subtracted because
// rows run downwards while y grows upwards.
Vector3 MatchBoardBuilder::GridCentre(const GridMapping& mapping) {
    return {static_cast<float>(mapping.XOf(0) + mapping.pitchX * 4.5),
            static_cast<float>(mapping.YOf(0) - mapping.pitchY * 4.5), 0};
}

// Ten pitches, not nine: the first and last cell centres are nine apart, and half a cell is added
// at either end.
Vector2 MatchBoardBuilder::GridSize(const GridMapping& mapping) {
    return {static_cast<float>(mapping.pitchX * 10), static_cast<float>(mapping.pitchY * 10)};
}

// Builds the large board's parts first, then the hidden mini board. The board components must be
// added early, as later steps store pointers in them and the drag handlers point back to the large
// one.
MatchBoardBuilder::Objects MatchBoardBuilder::Build(GameObject& parent) {
    auto& boardObject = parent.CreateChild("GameBoard");
    boardObject.SetLocalPosition(BoardPosition);
    auto& gameBoard = boardObject.AddComponent<GameBoard>();
    Sea(boardObject, LargeBoardMapping, BoardBackgroundOrder, true);

    auto& shipsHolder = boardObject.CreateChild("ShipsHolder");
    gameBoard.ShipsHolder = &shipsHolder;
    std::array<GameObject*, 4> ships{};
    std::array<DragShip*, 4> drags{};
    // One pass for each ship size; size - 2 is the index in both arrays, so size 2 lands at 0 and
    // size 5 at 3.
    for (int size = 2; size <= 5; ++size) {
        auto& ship = ShipObject(shipsHolder, "Boat" + std::to_string(size), size, Art::Hull(size), ShipOrder);
        // The touch area spans whole cells, a little more than the trimmed art, and needs the same
        // shift from the anchor cell as the art does.
        auto& shape =
            ship.AddComponent<BoxShape2D>(Vector2{LargePitchX * static_cast<float>(size), LargePitchY});
        shape.SetOffset({LargePitchX * static_cast<float>(size - 1) / 2, 0});
        auto& drag = ship.AddComponent<DragShip>();
        // Taken from the holder that ShipObject added, so the drag handler and the ship start from
        // the same boat.
        drag.boat = ship.GetComponent<BoatHolder>()->boat;
        drag.gameBoard = &gameBoard;
        // Where the carried ship would land: its footprint, under the ships, tinted by the drag.
        auto& ghost =
            Hidden(ShipObject(shipsHolder, "Ghost" + std::to_string(size), size, {}, ShipOrder - 1));
        // The ghost has no hull image and so is a plain shape, which is enlarged here to nearly
        // fill its cells: only 0.08 is trimmed from each dimension.
        auto* ghostArt = ghost.Find("Art")->GetComponent<ImageDisplay>();
        ghostArt->SetSize({LargePitchX * static_cast<float>(size) - 0.08f, LargePitchY - 0.08f});
        drag.ghost = &ghost;
        drag.ghostArt = ghostArt;
        ships[static_cast<std::size_t>(size - 2)] = &ship;
        drags[static_cast<std::size_t>(size - 2)] = &drag;
    }
    gameBoard.Boat2 = ships[0];
    gameBoard.Boat3 = ships[1];
    gameBoard.Boat4 = ships[2];
    gameBoard.Boat5 = ships[3];

    // Hidden at first because the board starts in its placement look, with the ships to be
    // dragged.
    auto& grid = Hidden(boardObject.CreateChild("ButtonsShootingGrid"));
    gameBoard.ButtonsShootingGrid = &grid;
    std::array<GameObject*, 100> cells{};
    std::array<GameObject*, 100> buttons{};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            auto& cell = grid.CreateChild(CellName("Cell", x, y));
            cell.SetLocalPosition(CellPoint(LargeBoardMapping, x, y));
            // The large board uses the ordinary hit image for the alternative marker too, whereas
            // the mini board passes a fire image.
            auto& square = Square(cell, {LargePitchX, LargePitchY}, Art::HitMarker, CellMarkerOrder, true);
            cells[GameBoard::CellIndex(x, y)] = &cell;
            buttons[GameBoard::CellIndex(x, y)] = square.ButtonObject;
            // Squares is filled by appending, so its order comes from the loops: y outside and x
            // inside puts x = 3, y = 2 at index 23. Swapping the loops would transpose the board.
            gameBoard.Squares.push_back(&cell);
        }
    }

    std::array<GameObject*, 4> revealed{};
    for (int size = 2; size <= 5; ++size) {
        // These hang from the board itself rather than from ShipsHolder, which keeps the
        // opponent's wrecks apart from the player's own ships.
        auto& ship = ShipObject(boardObject, "RevealedBoat" + std::to_string(size), size, Art::Wreck(size),
                                RevealedShipOrder);
        revealed[static_cast<std::size_t>(size - 2)] = &Hidden(ship);
    }
    gameBoard.RevealedBoat2 = revealed[0];
    gameBoard.RevealedBoat3 = revealed[1];
    gameBoard.RevealedBoat4 = revealed[2];
    gameBoard.RevealedBoat5 = revealed[3];

    auto& miniObject = Hidden(parent.CreateChild("MiniBoard"));
    miniObject.SetLocalPosition(MiniBoardPosition);
    auto& miniBoard = miniObject.AddComponent<MiniBoard>();
    // Still water: no crest layers or shimmer are added to the mini board.
    miniBoard.BackgroundObject = &Sea(miniObject, MiniBoardMapping, MiniBackgroundOrder, false);
    const Vector2 miniCell{static_cast<float>(MiniBoardMapping.pitchX),
                           static_cast<float>(MiniBoardMapping.pitchY)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            auto& cell = miniObject.CreateChild(CellName("MiniCell", x, y));
            cell.SetLocalPosition(CellPoint(MiniBoardMapping, x, y));
            // Mini cells get markers only, with no button or hit shape, and are appended in the
            // same row order as the large board's.
            miniBoard.Squares.push_back(&Square(cell, miniCell, Art::FireMarker, MiniMarkerOrder, false));
        }
    }
    // The mini ships use the large ships' art at the mini board's scale, so the fly-in shrinks them.
    const Vector3 miniScale{static_cast<float>(MiniBoardMapping.pitchX / LargeBoardMapping.pitchX),
                            static_cast<float>(MiniBoardMapping.pitchY / LargeBoardMapping.pitchY), 1};
    std::array<GameObject*, 4> miniShips{};
    for (int size = 2; size <= 5; ++size) {
        auto& ship =
            ShipObject(miniObject, "MiniBoat" + std::to_string(size), size, Art::Hull(size), MiniShipOrder);
        // ShipObject laid the ship out in large pitches; multiplying by mini pitch over large
        // pitch makes a ship of size 3 span three mini cells, with its art offset shrunk in
        // proportion.
        ship.SetLocalScale(miniScale);
        miniShips[static_cast<std::size_t>(size - 2)] = &ship;
    }
    miniBoard.Boat2 = miniShips[0];
    miniBoard.Boat3 = miniShips[1];
    miniBoard.Boat4 = miniShips[2];
    miniBoard.Boat5 = miniShips[3];

    // Filled by position, so the order must follow the declaration of Objects. Several neighbours
    // have the same array type, and swapping those would still compile.
    return {boardObject, gameBoard, shipsHolder, ships,      drags,     grid,
            cells,       buttons,   revealed,    miniObject, miniBoard, miniShips};
}

} // namespace bf
