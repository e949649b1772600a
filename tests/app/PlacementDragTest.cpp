#include "support/MatchScreenFixture.h"

#include "board/DragShip.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// Laying the fleet with the pointer: the ghost of a carried ship, the snap back, the right click.
class PlacementDrag : public test::MatchScreenFixture {
protected:
    // A known layout: horizontal ships in rows 0, 2 and 4 from column 0, the size-5 ship upright
    // in column 9.
    void LayKnownFleet() {
        auto& board = match->board.gameBoard;
        board.PositionShip(2, 0, 0, true, false);
        board.PositionShip(3, 0, 2, true, false);
        board.PositionShip(4, 0, 4, true, false);
        board.PositionShip(5, 9, 0, false, false);
    }
    GameObject& ShipObject(int size) { return *match->board.ships[static_cast<std::size_t>(size - 2)]; }
    DragShip& Drag(int size) { return *ShipObject(size).GetComponent<DragShip>(); }
    GameObject& Ghost(int size) { return *Drag(size).ghost; }
    Vector3 Art(int size) { return ShipObject(size).Find("Art")->Position(); }
    // The world offset of some cells on the large board.
    static Vector3 Cells(float dx, float dy) { return {dx * 1.3225555f, -dy * 1.32f, 0}; }
};

TEST_F(PlacementDrag, ACarriedShipShowsAGhostGreenWhereItWouldFitRedWhereNotAndAnIllegalDropSnapsBack) {
    OpenMatch();
    LayKnownFleet();
    const Vector3 start = Art(2);
    engine.input.BeginTouch(0, engine.ScreenPointOf(start));
    engine.Step();
    EXPECT_FALSE(Ghost(2).ActiveSelf()) << "no ghost before the ship moves";

    // Three cells right: the row is free there.
    engine.input.MoveTouch(0, engine.ScreenPointOf(start + Cells(3, 0)));
    engine.Step();
    ASSERT_TRUE(Ghost(2).ActiveInHierarchy());
    EXPECT_TRUE(Drag(2).GhostShowsLegal());
    EXPECT_EQ(BoatHolder::RecordOf(Ghost(2)), (Boat{3, 0, 2, true}));
    EXPECT_EQ(Ship(2), (Boat{0, 0, 2, true})) << "the ship itself moves only when dropped";
    const Colour legal = Drag(2).ghostArt->colour;
    EXPECT_GT(legal.g, legal.r);

    // Two rows down, onto the size-3 ship.
    engine.input.MoveTouch(0, engine.ScreenPointOf(start + Cells(1, 2)));
    engine.Step();
    EXPECT_FALSE(Drag(2).GhostShowsLegal());
    EXPECT_EQ(BoatHolder::RecordOf(Ghost(2)), (Boat{1, 2, 2, true}));
    const Colour illegal = Drag(2).ghostArt->colour;
    EXPECT_GT(illegal.r, illegal.g);
    EXPECT_LT(illegal.a, 1) << "the board shows through the ghost";

    engine.input.EndTouch(0);
    engine.Step();
    EXPECT_EQ(Ship(2), (Boat{0, 0, 2, true})) << "back where it lay";
    EXPECT_FALSE(Ghost(2).ActiveSelf());
    EXPECT_EQ(PlayedCount("ship_snap_back"), 1);

    // A legal drop moves it, silently.
    engine.input.BeginTouch(0, engine.ScreenPointOf(Art(2)));
    engine.Step();
    engine.input.MoveTouch(0, engine.ScreenPointOf(Art(2) + Cells(3, 0)));
    engine.Step();
    engine.input.EndTouch(0);
    engine.Step();
    EXPECT_EQ(Ship(2), (Boat{3, 0, 2, true}));
    EXPECT_FALSE(Ghost(2).ActiveSelf());
    EXPECT_EQ(PlayedCount("ship_snap_back"), 1);
}

TEST_F(PlacementDrag, ARightClickTurnsTheShipUnderItUnlessTheTurnBreaksTheRules) {
    OpenMatch();
    LayKnownFleet();
    // The size-4 ship in row 4 turns upright about its first cell: rows 4 to 7 of column 0 are free.
    engine.input.ClickSecondary(engine.ScreenPointOf(Art(4)));
    engine.Step();
    EXPECT_EQ(Ship(4), (Boat{0, 4, 4, false}));
    EXPECT_EQ(PlayedCount("ship_snap_back"), 0);
    // Upright, the size-3 ship in row 2 would cover rows 2 to 4 of column 0, where the size-4 ship
    // now begins: that turn is refused with the snap-back sound.
    engine.input.ClickSecondary(engine.ScreenPointOf(Art(3)));
    engine.Step();
    EXPECT_EQ(Ship(3), (Boat{0, 2, 3, true}));
    EXPECT_EQ(PlayedCount("ship_snap_back"), 1);
    // A right click on the water turns nothing.
    const Boat two = Ship(2);
    engine.input.ClickSecondary(engine.ScreenPointOf(Art(2) + Cells(5, 7)));
    engine.Step();
    EXPECT_EQ(Ship(2), two);
    EXPECT_EQ(Ship(5), (Boat{9, 0, 5, false}));
}

// The record is what Ready sends, so the picture must never show a direction the record lacks.
TEST_F(PlacementDrag, ADoubleClickTurnsTheShipsRecordWithItsPictureUnlessTheTurnBreaksTheRules) {
    OpenMatch();
    LayKnownFleet();
    engine.scene.GetInput().SetMobile(false);
    const auto doubleClick = [this](Vector3 at) {
        for (int click = 0; click < 2; ++click) {
            engine.input.PressMouse(engine.ScreenPointOf(at));
            engine.Step();
            engine.input.ReleaseMouse();
            engine.Step();
        }
        engine.StepSeconds(DragShip::TapWindowSeconds + 0.05);
    };
    // The size-4 ship in row 4 turns upright about its first cell, drawn reaching down from it as
    // PositionShip draws an upright ship.
    doubleClick(Art(4));
    EXPECT_EQ(Ship(4), (Boat{0, 4, 4, false}));
    EXPECT_EQ(ShipObject(4).LocalRotation().z, -90);
    EXPECT_EQ(PlayedCount("ship_snap_back"), 0);
    // And back.
    doubleClick(Art(4));
    EXPECT_EQ(Ship(4), (Boat{0, 4, 4, true}));
    EXPECT_EQ(ShipObject(4).LocalRotation().z, 0);

    // Upright, the size-3 ship would cover the size-4 ship's first cell: record and picture stay.
    ShipObject(4).GetComponent<DragShip>()->Turn();
    ASSERT_EQ(Ship(4), (Boat{0, 4, 4, false}));
    doubleClick(Art(3));
    EXPECT_EQ(Ship(3), (Boat{0, 2, 3, true}));
    EXPECT_EQ(ShipObject(3).LocalRotation().z, 0);
    EXPECT_EQ(PlayedCount("ship_snap_back"), 1);
}

} // namespace
} // namespace bf
