/*
 * Builds the match board under a bare scene object in a headless engine and checks its look,
 * naming, touch handling and reset. The fixture runs Build before SetUp sizes the camera and steps
 * one frame; the tests then drive the board by direct calls or simulated touches. Ships are looked
 * up by size and cells by column plus ten times row. A touch is taken up in an engine step, so
 * each change of it needs a step before its result is read.
 */
#include "app/MatchBoardBuilder.h"

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/DragShip.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "common/GameValidator.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/BoatPrinting.h"

#include <gtest/gtest.h>

#include <string>

namespace bf {
namespace {

class MatchBoard : public testing::Test {
protected:
    // These three initialise in the order written and each uses the one before: the screen needs
    // the engine's scene, and Build needs the screen.
    HeadlessEngine engine;
    GameObject& screen = engine.scene.CreateObject("MatchScreen");
    MatchBoardBuilder::Objects built = MatchBoardBuilder::Build(screen);

    // An orthographic size is half the visible height. 1920 / 0.703125 * 0.5 / 100 is about 13.65,
    // so 27.31 units show from top to bottom and 27.31 * 1080 / 1920 = 15.36 across.
    void SetUp() override {
        // 15.36 units across a 1080 x 1920 portrait screen.
        engine.scene.MainCamera().orthographicSize = 1920.0f / (1080.0f / 1536.0f) * 0.5f / 100.0f;
        engine.scene.GetInput().SetMobile(true);
        engine.Step();
    }

    // Sizes 2 to 5 map to indices 0 to 3. A size below 2 would wrap to a huge index in the cast.
    GameObject& Ship(int size) { return *built.ships.at(static_cast<std::size_t>(size - 2)); }
    const Boat& Record(int size) { return BoatHolder::RecordOf(Ship(size)); }

    // Tests the object's position alone, with the screen edges counted as off.
    bool OnScreen(const GameObject& object) {
        const Vector2 pixel = engine.ScreenPointOf(object);
        return pixel.x > 0 && pixel.x < 1080 && pixel.y > 0 && pixel.y < 1920;
    }
};

TEST_F(MatchBoard, TheBoardOpensInItsPlacementLookWithALegalFleetOnScreen) {
    EXPECT_EQ(built.gameBoard.GetBoats().size(), 4u);
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(built.gameBoard.GetBoats()));
    EXPECT_TRUE(built.shipsHolder.ActiveInHierarchy());
    EXPECT_FALSE(built.shootingGrid.ActiveInHierarchy());
    EXPECT_FALSE(built.miniBoardObject.ActiveSelf());
    for (int size = 2; size <= 5; ++size) {
        EXPECT_TRUE(OnScreen(Ship(size))) << size;
        // Compares addresses, not values: the drag handler and the ship must hold one record, or a
        // drag would leave the ship's own record behind.
        EXPECT_EQ(built.drags[static_cast<std::size_t>(size - 2)]->boat.get(), &Record(size));
        ASSERT_NE(Ship(size).GetComponent<BoxShape2D>(), nullptr);
        EXPECT_EQ(BoatHolder::RecordOf(*built.revealedShips[static_cast<std::size_t>(size - 2)]).Size, size);
        EXPECT_FALSE(built.revealedShips[static_cast<std::size_t>(size - 2)]->ActiveSelf());
    }
    // Every corner cell of the grid is on screen.
    for (const int index : {0, 9, 90, 99}) {
        EXPECT_TRUE(OnScreen(*built.cells[static_cast<std::size_t>(index)])) << index;
    }
}

TEST_F(MatchBoard, CellsAreNamedByRowAndColumnFromOneAndPressedThroughTheirButtons) {
    // The shooting grid starts inactive, so its buttons must be shown before ShapeAt can find
    // them.
    built.gameBoard.StartShooting();
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const auto index = static_cast<std::size_t>(x + 10 * y);
            auto* cell = built.cells[index];
            ASSERT_EQ(cell, built.gameBoard.GetSquareByPos(x, y));
            // The index puts the column first but the name puts the row first, from one: index 23
            // is x 3, y 2, named Cell_3_4.
            EXPECT_EQ(cell->Name(), "Cell_" + std::to_string(y + 1) + "_" + std::to_string(x + 1));
            auto* square = cell->GetComponent<BoardSquare>();
            ASSERT_NE(square, nullptr);
            EXPECT_EQ(square->ButtonObject, built.cellButtons[index]);
            // The cell's own shape is found where the cell is shown, and nowhere else's.
            const Vector3 world = cell->Position();
            const auto* hit = engine.scene.ShapeAt(world.XY());
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(&hit->Object(), built.cellButtons[index]) << cell->Name();
        }
    }
    // A spent cell can no longer be pressed.
    built.cellButtons[0]->SetActive(false);
    EXPECT_EQ(engine.scene.ShapeAt(built.cells[0]->Position().XY()), nullptr);
}

TEST_F(MatchBoard, AShipIsDraggedByTouchingItWhereItIsShown) {
    auto& board = built.gameBoard;
    board.PositionShip(2, 0, 0, true, false);
    board.PositionShip(3, 0, 2, true, false);
    board.PositionShip(4, 0, 4, true, false);
    board.PositionShip(5, 9, 0, false, false);

    // Pick the size-4 ship up by the middle of its art and move it two columns right, four rows down.
    const auto* art = Ship(4).Find("Art");
    const Vector2 from = engine.ScreenPointOf(*art);
    // World y grows upward, so four rows down is -4 * 1.32 = -5.28, and two columns right is about
    // 2.645.
    const Vector2 to = engine.ScreenPointOf(art->Position() + Vector3{2 * 1.3225555f, -4 * 1.32f, 0});
    engine.input.BeginTouch(0, from);
    engine.Step();
    EXPECT_TRUE(built.drags[2]->isDragging);
    engine.input.MoveTouch(0, to);
    engine.Step();
    engine.input.EndTouch(0);
    engine.Step();
    EXPECT_EQ(Record(4), (Boat{2, 8, 4, true}));
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(board.GetBoats()));

    // The shuffle button's message lays a new fleet.
    screen.SendMessageDown("ShuffleShips");
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(board.GetBoats()));
}

TEST_F(MatchBoard, TheFleetFliesIntoTheMiniBoardAndBothBoardsReset) {
    auto& tweens = engine.scene.Tweens();
    built.miniBoard.Setup(built.gameBoard.GetBoats());
    EXPECT_EQ(tweens.Count(), 9);
    built.gameBoard.StartShooting();
    engine.StepSeconds(0.5);
    EXPECT_EQ(tweens.Count(), 0);
    for (int size = 2; size <= 5; ++size) {
        const auto& miniShip = *built.miniShips[static_cast<std::size_t>(size - 2)];
        EXPECT_EQ(BoatHolder::RecordOf(miniShip), Record(size));
        EXPECT_TRUE(OnScreen(miniShip)) << size;
        // Rows run downward, so cell 0 lies in the top row and being above it means clear of the
        // whole grid.
        EXPECT_GT(miniShip.Position().y, built.cells[0]->Position().y) << "above the large board";
    }
    built.miniBoard.GetSquareByPos(4, 4)->ShotAlternative->SetActive(true);
    // Index 44 is column 4, row 4, the same square as the one marked on the mini board.
    built.cellButtons[44]->SetActive(false);

    built.gameBoard.Reset();
    built.miniBoard.Reset();
    EXPECT_TRUE(built.shipsHolder.ActiveInHierarchy());
    EXPECT_FALSE(built.shootingGrid.ActiveSelf());
    EXPECT_TRUE(built.cellButtons[44]->ActiveSelf());
    EXPECT_FALSE(built.miniBoardObject.ActiveSelf());
    EXPECT_FALSE(built.miniBoard.GetSquareByPos(4, 4)->ShotAlternative->ActiveSelf());
}

} // namespace
} // namespace bf
