/*
 * Tests how a ship is carried, dropped and turned on the board by finger, by mouse and by direct
 * calls to the drag component. Each test starts from LeftRows, which leaves the odd rows and
 * columns 5 to 9 free as landing places. DropAt passes the touch phases to the component itself
 * and so reaches points between and beyond the cells; the other tests send input through the
 * engine and step it, because the tap window runs on engine time. Checks compare the record with
 * the ship as drawn, since the two can differ while a ship is held.
 */
#include "BoardFixture.h"

namespace bf::test {
namespace {

// Four horizontal ships in rows 0, 2, 4 and 6, starting at column 0.
const std::array<Boat, 4> LeftRows = {Boat{0, 0, 2, true}, Boat{0, 2, 3, true}, Boat{0, 4, 4, true},
                                      Boat{0, 6, 5, true}};

class Dragging : public BoardFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, as Lay works on what it provides.
        BoardFixture::SetUp();
        Lay(LeftRows);
    }

    // Picks a ship up at its anchor and drops it with its anchor at a point of the board's space.
    void DropAt(int size, float x, float y) {
        auto& drag = Drag(size);
        const Vector3 anchor = Ship(size).Position();
        drag.HandleDrag(anchor, TouchPhase::Began);
        // A failed assertion returns from DropAt alone, so the calling test still goes on to its
        // own checks.
        ASSERT_TRUE(drag.isDragging) << "picked up";
        // HandleDrag takes world points, as the anchor above is one, so the board's local point is
        // converted first.
        drag.HandleDrag(boardObject.LocalToWorld().Apply({x, y, anchor.z}), TouchPhase::Ended);
        EXPECT_FALSE(drag.isDragging);
    }

    // Fractions give points between cells: Column(3.4) lies four tenths of a pitch right of column
    // 3. Row subtracts because y falls as the row number grows.
    static float Column(double x) { return static_cast<float>(LargeBoardMapping.XOf(0) + 1.3225555 * x); }
    static float Row(double y) { return static_cast<float>(LargeBoardMapping.YOf(0) - 1.32 * y); }
};

// Along its own direction a ship's first cell can go no further than 10 minus its size: a lying
// size 4 stops at column 6, a standing size 5 at row 5. Across that direction it can reach 9.
TEST_F(Dragging, ADropSnapsToTheNearestCellThatKeepsTheShipOnTheBoard) {
    struct DropCase {
        const char* what;
        Boat start;
        float x;
        float y;
        Boat laid;
    };
    const std::vector<DropCase> cases = {
        {"size 4 over column 8", {0, 4, 4, true}, Column(8), Row(9), {6, 9, 4, true}},
        {"size 4 a little off a cell", {0, 4, 4, true}, Column(3.4), Row(7.6), {3, 8, 4, true}},
        {"size 5 vertical over row 8", {9, 0, 5, false}, Column(9), Row(8), {9, 5, 5, false}},
        {"size 5 vertical far below", {9, 0, 5, false}, Column(-40), Row(60), {0, 5, 5, false}},
        {"size 4 far up and right", {0, 4, 4, true}, 100, 100, {6, 0, 4, true}},
        {"size 4 far down and left", {0, 4, 4, true}, -100, -100, {0, 9, 4, true}},
        {"size 2 vertical over the top right corner",
         {9, 9, 2, false},
         Column(9.4),
         Row(-0.4),
         {9, 0, 2, false}},
    };
    for (const auto& c : cases) {
        // Laying the fleet again undoes the previous case's drop, so that only the ship under test
        // stands away from its row.
        Lay(LeftRows);
        board.PositionShip(c.start.Size, c.start.X, c.start.Y, c.start.IsHorizontal, false);
        DropAt(c.start.Size, c.x, c.y);
        EXPECT_EQ(Record(c.start.Size), c.laid) << c.what;
        EXPECT_FLOAT_EQ(Ship(c.start.Size).LocalPosition().x,
                        static_cast<float>(LargeBoardMapping.XOf(c.laid.X)))
            << c.what;
        EXPECT_FLOAT_EQ(Ship(c.start.Size).LocalPosition().y,
                        static_cast<float>(LargeBoardMapping.YOf(c.laid.Y)))
            << c.what;
    }
}

TEST_F(Dragging, AHalfwayDropGoesToTheEvenCell) {
    // Bounds with a pitch of exactly 1, so the halfway points are exact.
    auto& drag = Drag(2);
    drag.boardMinX = 0;
    drag.boardMaxX = 9;
    drag.boardMaxY = 0;
    struct TieCase {
        float x;
        float y;
        int column;
        int row;
    };
    // Halves round to the even number: 2.5 gives 2, while 3.5 and 4.5 both give 4. For rows the
    // height is rounded before it is turned into a row: 6.5 becomes 6 and row 9 - 6 = 3, whereas
    // rounding 9 - 6.5 = 2.5 would give row 2.
    for (const auto& [x, y, column, row] : std::vector<TieCase>{{2.5f, 9, 2, 0},
                                                                {3.5f, 9, 4, 0},
                                                                {4.5f, 9, 4, 0},
                                                                {0.5f, 9, 0, 0},
                                                                {5, 6.5f, 5, 3},
                                                                {5, 7.5f, 5, 1}}) {
        Lay(LeftRows);
        DropAt(2, x, y);
        EXPECT_EQ(Record(2), (Boat{column, row, 2, true})) << "dropped at " << x << ", " << y;
    }
}

TEST_F(Dragging, AnOverlappingDropGoesBackWhereTheTouchBeganTouchingStays) {
    // At column 1 the ship would need columns 1 and 2 of row 2, and the size-3 ship holds columns
    // 0 to 2 there.
    TouchDrag(ScreenOfCell(0, 0), ScreenOfCell(1, 2));
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true})) << "over the size-3 ship: put back";
    EXPECT_FLOAT_EQ(Ship(2).LocalPosition().x, -7.228f);
    EXPECT_FLOAT_EQ(Ship(2).LocalPosition().y, 2.8f);

    TouchDrag(ScreenOfCell(0, 0), ScreenOfCell(3, 2));
    EXPECT_EQ(Record(2), (Boat{3, 2, 2, true})) << "end to end with the size-3 ship";
    // This drag starts at column 3 of row 2, because the drop before it was accepted and moved the
    // ship there.
    TouchDrag(ScreenOfCell(3, 2), ScreenOfCell(0, 1));
    EXPECT_EQ(Record(2), (Boat{0, 1, 2, true})) << "side by side with the size-3 ship";
}

TEST_F(Dragging, AnOverlappingDropAlsoRestoresTheDirectionOfTheTouchStart) {
    // The second pick-up is held while the window closes: the carried ship is drawn turned.
    Tap(ScreenOfCell(0, 0));
    engine.input.BeginTouch(0, ScreenOfCell(0, 0));
    engine.StepSeconds(0.3);
    // Without a turn on screen the checks below would pass with no direction to restore, so the
    // test stops here if it is missing.
    ASSERT_EQ(Ship(2).Rotation().z, -90) << "turned on screen, the record not yet";
    EXPECT_TRUE(Record(2).IsHorizontal);
    // Dropped standing at row 2 of column 0 it would cross the size-3 ship.
    engine.input.MoveTouch(0, ScreenOfCell(0, 2));
    // The move gets a frame of its own before the finger lifts.
    engine.Step();
    engine.input.EndTouch(0);
    engine.Step();
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true}));
    EXPECT_EQ(Ship(2).Rotation().z, 0);
}

TEST_F(Dragging, TwoOrThreePickUpsInsideTheWindowTurnTheShipOnce) {
    for (const int taps : {2, 3}) {
        Lay(LeftRows);
        // Three taps separate one turn per window from one turn per extra tap, which would leave
        // the ship lying again.
        for (int i = 0; i < taps; ++i) {
            Tap(ScreenOfCell(0, 0)); // three frames each: all inside 0.2 seconds
        }
        // Read before the window closes, since closing it sets the count back to 0.
        EXPECT_EQ(Drag(2).tapCount, taps);
        engine.StepSeconds(0.25);
        // The record turns with the picture, drawn reaching down from its first cell.
        EXPECT_EQ(Record(2), (Boat{0, 0, 2, false})) << taps << " taps";
        EXPECT_EQ(Ship(2).LocalRotation().z, -90) << taps << " taps";
        EXPECT_FALSE(Drag(2).isTapCountdownRunning);
        EXPECT_EQ(Drag(2).tapCount, 0);
    }
    // The ship still stands from the last round, so a wrong turn would show as a lying ship.
    Tap(ScreenOfCell(0, 0));
    engine.StepSeconds(0.25);
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, false})) << "a single tap does not turn";
    EXPECT_EQ(Ship(2).LocalRotation().z, -90);
}

TEST_F(Dragging, PickUpsFurtherApartThanTheWindowDoNotTurn) {
    Tap(ScreenOfCell(0, 0));
    // The wait comes on top of the first tap's own frames, so the second pick-up falls outside the
    // 0.2 second window. The longer wait after it closes the second window too, so a late turn
    // would be caught.
    engine.StepSeconds(0.2);
    Tap(ScreenOfCell(0, 0));
    engine.StepSeconds(0.3);
    EXPECT_EQ(Ship(2).LocalRotation().z, 0);
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true}));
}

TEST_F(Dragging, ASecondTapReleasedAfterTheWindowIsTheTurnedShipsDrop) {
    Tap(ScreenOfCell(0, 0));
    engine.input.BeginTouch(0, ScreenOfCell(0, 0));
    engine.StepSeconds(0.3); // held while the window closes: the ship turns under the finger
    EXPECT_EQ(Ship(2).LocalRotation().z, -90);
    EXPECT_TRUE(Record(2).IsHorizontal) << "not before it is dropped";
    // The release is the drop, and it is the drop that writes the new direction into the record.
    engine.input.EndTouch(0);
    engine.Step();
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, false}));
}

TEST_F(Dragging, AShapeLyingOverTheShipBlocksThePickUp) {
    auto& button = engine.scene.CreateObject("Button");
    button.SetPosition(Ship(3).Position());
    button.SetDrawOrder(10);
    // The box lies on the ship's anchor, the point touched below, and has the higher draw order.
    button.AddComponent<BoxShape2D>(Vector2{0.5f, 0.5f});
    const Vector3 before = Ship(3).Position();
    TouchDrag(ScreenOfCell(0, 2), ScreenOfCell(5, 8));
    EXPECT_FALSE(Drag(3).isDragging);
    EXPECT_EQ(Record(3), (Boat{0, 2, 3, true}));
    EXPECT_EQ(Ship(3).Position(), before);

    // The same drag succeeds once the button is inactive, which shows that the button alone had
    // stopped it.
    button.SetActive(false);
    TouchDrag(ScreenOfCell(0, 2), ScreenOfCell(5, 8));
    EXPECT_EQ(Record(3), (Boat{5, 8, 3, true}));
}

TEST_F(Dragging, EveryShipRemembersItsRecordAtTheStartOfEveryTouch) {
    TouchDrag(ScreenOfCell(8, 8), ScreenOfCell(8, 9)); // on no ship
    for (int size = 2; size <= 5; ++size) {
        // The remembered position is in columns and rows, not drawn coordinates. LeftRows puts
        // size 2 in row 0 and size 5 in row 2 * (5 - 2) = 6.
        EXPECT_EQ(Drag(size).positionBeforeDrag, (Vector2{0, static_cast<float>(2 * (size - 2))}));
        EXPECT_TRUE(Drag(size).isHorizontalBeforeDrag);
        EXPECT_FALSE(Drag(size).isDragging);
    }
}

TEST_F(Dragging, OnAPhoneOnlyTheFirstFingerCounts) {
    engine.input.BeginTouch(0, ScreenOfCell(8, 8)); // first finger on open water
    engine.Step();
    engine.input.BeginTouch(1, ScreenOfCell(0, 0));
    engine.Step();
    engine.input.MoveTouch(1, ScreenOfCell(5, 9));
    engine.Step();
    EXPECT_FALSE(Drag(2).isDragging);
    // Lifting the first finger must not promote the second one, even though that finger began on
    // the ship.
    engine.input.EndTouch(0);
    engine.Step();
    engine.input.MoveTouch(1, ScreenOfCell(6, 9)); // now the only finger, but it began second
    engine.Step();
    engine.input.EndTouch(1);
    engine.Step();
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true}));
    EXPECT_FLOAT_EQ(Ship(2).LocalPosition().x, -7.228f);

    // Finger 7 drags because it is first down; its number does not matter.
    TouchDrag(ScreenOfCell(0, 0), ScreenOfCell(5, 9), 7);
    EXPECT_EQ(Record(2), (Boat{5, 9, 2, true})) << "a first finger drags";
}

TEST_F(Dragging, TheMouseDragsOnADesktop) {
    engine.scene.GetInput().SetMobile(false);
    engine.input.PressMouse(ScreenOfCell(0, 6));
    engine.Step();
    EXPECT_TRUE(Drag(5).isDragging);
    engine.input.MoveMouse(ScreenOfCell(4, 8));
    engine.Step();
    // A held ship is not yet snapped to a cell, so its place is compared with a tolerance.
    EXPECT_NEAR(Ship(5).LocalPosition().x, LargeBoardMapping.XOf(4), 1e-3) << "follows while held";
    engine.input.ReleaseMouse();
    engine.Step();
    EXPECT_EQ(Record(5), (Boat{4, 8, 5, true}));
    engine.Step();
    EXPECT_FALSE(Drag(5).isDragging);
}

TEST_F(Dragging, ATapWithoutMovementLaysTheShipAgainOnItsCell) {
    // The shift is less than half the pitch of about 1.32 both ways, so the nearest cell is still
    // the ship's own.
    Ship(4).SetLocalPosition(Ship(4).LocalPosition() + Vector3{0.3f, -0.2f, 0});
    Tap(ScreenOfCell(0, 4));
    EXPECT_EQ(Record(4), (Boat{0, 4, 4, true}));
    EXPECT_FLOAT_EQ(Ship(4).LocalPosition().x, -7.228f);
    EXPECT_FLOAT_EQ(Ship(4).LocalPosition().y, static_cast<float>(LargeBoardMapping.YOf(4)));
}

TEST_F(Dragging, HidingTheShipsInsideATapWindowLeavesDoubleTapsWorking) {
    engine.input.BeginTouch(0, ScreenOfCell(0, 0));
    engine.Step();
    engine.input.MoveTouch(0, ScreenOfCell(4, 8));
    engine.Step();
    // Cutting the drag short must also end the tap window. A count or a running countdown left
    // behind would spoil the two taps after Reset.
    board.StartShooting(); // mid-drag and inside the window
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true}));
    EXPECT_FLOAT_EQ(Ship(2).LocalPosition().x, -7.228f) << "put back on its record";
    engine.input.EndTouch(0);
    engine.StepSeconds(0.3);
    board.Reset();

    Tap(ScreenOfCell(0, 0));
    Tap(ScreenOfCell(0, 0));
    engine.StepSeconds(0.3);
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, false}));
    EXPECT_EQ(Ship(2).LocalRotation().z, -90);
}

} // namespace
} // namespace bf::test
