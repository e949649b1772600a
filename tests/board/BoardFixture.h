#pragma once

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/DragShip.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/BoatPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace bf::test {

// A large board with its four draggable ships, a shooting grid of 100 cells and the revealed
// ships, and a hidden mini board, on a camera that shows the whole large board. The first frame
// has run, so the board has laid its first random fleet. Input is a phone's.
class BoardFixture : public testing::Test {
protected:
    HeadlessEngine engine;
    GameObject& boardObject = engine.scene.CreateObject("Board");
    GameBoard& board = boardObject.AddComponent<GameBoard>();
    GameObject& miniObject = engine.scene.CreateObject("MiniBoard");
    MiniBoard& mini = miniObject.AddComponent<MiniBoard>();
    std::array<GameObject*, 4> ships{};
    std::array<DragShip*, 4> drags{};

    void SetUp() override {
        auto& camera = engine.scene.MainCamera();
        camera.orthographicSize = 13.653f;
        camera.position = {-1.2f, -3.1f, -10};
        engine.scene.GetInput().SetMobile(true); // a phone; the mouse tests switch it off
        BuildLargeBoard();
        BuildMiniBoard();
        engine.Step();
    }

    GameObject& Ship(int size) { return *ships.at(static_cast<std::size_t>(size - 2)); }
    DragShip& Drag(int size) { return *drags.at(static_cast<std::size_t>(size - 2)); }
    const Boat& Record(int size) { return BoatHolder::RecordOf(Ship(size)); }

    // Lays the four ships (sizes 2 to 5, in that order) where a test wants them.
    void Lay(std::array<Boat, 4> layout) {
        for (const auto& boat : layout) {
            board.PositionShip(boat.Size, boat.X, boat.Y, boat.IsHorizontal, false);
        }
    }

    // The screen pixel of a point of the large board's own space.
    Vector2 ScreenOfBoardPoint(float x, float y) {
        return engine.ScreenPointOf(boardObject.LocalToWorld().Apply({x, y, 0}));
    }

    // The screen pixel over the middle of a cell of the large board.
    Vector2 ScreenOfCell(int x, int y) {
        return ScreenOfBoardPoint(static_cast<float>(LargeBoardMapping.XOf(x)),
                                  static_cast<float>(LargeBoardMapping.YOf(y)));
    }

    // One finger (or the mouse) down at a point, moved to another, lifted: three frames.
    void TouchDrag(Vector2 from, Vector2 to, int finger = 0) {
        engine.input.BeginTouch(finger, from);
        engine.Step();
        engine.input.MoveTouch(finger, to);
        engine.Step();
        engine.input.EndTouch(finger);
        engine.Step();
    }

    void Tap(Vector2 at, int finger = 0) { TouchDrag(at, at, finger); }

private:
    static GameObject& Part(GameObject& parent, const std::string& name, bool shown) {
        auto& part = parent.CreateChild(name);
        part.SetActive(shown);
        return part;
    }

    void BuildLargeBoard() {
        auto& holder = boardObject.CreateChild("ShipsHolder");
        board.ShipsHolder = &holder;
        for (int size = 2; size <= 5; ++size) {
            auto& ship = holder.CreateChild("Boat" + std::to_string(size));
            ship.AddComponent<BoatHolder>(Boat{0, 0, size, true});
            const float pitch = static_cast<float>(LargeBoardMapping.pitchX);
            auto& shape = ship.AddComponent<BoxShape2D>(Vector2{pitch * static_cast<float>(size), pitch});
            shape.SetOffset({pitch * static_cast<float>(size - 1) / 2, 0});
            auto& drag = ship.AddComponent<DragShip>();
            drag.gameBoard = &board;
            ships[static_cast<std::size_t>(size - 2)] = &ship;
            drags[static_cast<std::size_t>(size - 2)] = &drag;
        }
        board.Boat2 = ships[0];
        board.Boat3 = ships[1];
        board.Boat4 = ships[2];
        board.Boat5 = ships[3];

        auto& grid = Part(boardObject, "ButtonsShootingGrid", false);
        board.ButtonsShootingGrid = &grid;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                auto& cell = grid.CreateChild("Cell_" + std::to_string(y + 1) + "_" + std::to_string(x + 1));
                auto& square = cell.AddComponent<BoardSquare>();
                square.ShotMissed = &Part(cell, "Missed", false);
                square.ShotSucceed = &Part(cell, "Hit", false);
                square.ShotAlternative = &Part(cell, "Alternative", false);
                square.ButtonObject = &Part(cell, "Button", true);
                board.Squares.push_back(&cell);
            }
        }
        GameObject** revealed[] = {&board.RevealedBoat2, &board.RevealedBoat3, &board.RevealedBoat4,
                                   &board.RevealedBoat5};
        for (int size = 2; size <= 5; ++size) {
            auto& ship = Part(boardObject, "RevealedBoat" + std::to_string(size), false);
            ship.AddComponent<BoatHolder>(Boat{0, 0, size, true});
            *revealed[size - 2] = &ship;
        }
    }

    void BuildMiniBoard() {
        miniObject.SetLocalPosition({3, 8, 0});
        miniObject.SetActive(false);
        mini.BackgroundObject = &miniObject.CreateChild("Background");
        mini.BackgroundObject->SetLocalPosition({0.2f, -0.1f, 0.5f});
        GameObject** miniShips[] = {&mini.Boat2, &mini.Boat3, &mini.Boat4, &mini.Boat5};
        for (int size = 2; size <= 5; ++size) {
            auto& ship = miniObject.CreateChild("MiniBoat" + std::to_string(size));
            ship.AddComponent<BoatHolder>(Boat{0, 0, size, true});
            ship.SetLocalScale({0.42f, 0.42f, 1});
            ship.SetLocalPosition({0, 0, -0.25f});
            *miniShips[size - 2] = &ship;
        }
        for (int i = 0; i < 100; ++i) {
            auto& cell = miniObject.CreateChild("MiniCell_" + std::to_string(i));
            auto& square = cell.AddComponent<BoardSquare>();
            square.ShotMissed = &Part(cell, "Missed", false);
            square.ShotSucceed = &Part(cell, "Hit", false);
            square.ShotAlternative = &Part(cell, "Alternative", false);
            mini.Squares.push_back(&square);
        }
    }
};

} // namespace bf::test
