/*
 * Exercises the two boards that BoardFixture builds: the large one, which serves as the shooting
 * grid during a match, and the mini one, which shows the fleet beside it. Both aliases name that
 * one fixture, so they only group the tests. The mini board takes its ships from the large board's
 * list: Setup copies their places into its own records and starts the tweens, and engine steps
 * then carry these to the end. Reset is checked on each board for what it clears and for what it
 * leaves.
 */
#include "BoardFixture.h"

#include <stdexcept>

namespace bf::test {
namespace {

using ShootingGrid = BoardFixture;
using MiniBoardSetup = BoardFixture;

// The index is x + 10 * y, so (3, 7) gives 73. The name counts from one with the row first, hence
// Cell_8_4.
TEST_F(ShootingGrid, CellsAreFoundRowByRow) {
    EXPECT_EQ(board.GetSquareByPos(3, 7), board.Squares[73]);
    EXPECT_EQ(board.GetSquareByPos(0, 0), board.Squares[0]);
    EXPECT_EQ(board.GetSquareByPos(9, 9), board.Squares[99]);
    EXPECT_EQ(board.GetSquareByPos(3, 7)->Name(), "Cell_8_4");
    EXPECT_EQ(mini.GetSquareByPos(3, 7), mini.Squares[73]);
    // An off-board coordinate never names another row's cell.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 0}, {-1, 1}, {0, 10}, {0, -1}}) {
        // The formula alone would turn (10, 0) into 10 and (-1, 1) into 9, both real cells, so
        // each coordinate needs its own range check.
        EXPECT_THROW(board.GetSquareByPos(x, y), std::out_of_range) << x << ", " << y;
        EXPECT_THROW(mini.GetSquareByPos(x, y), std::out_of_range) << x << ", " << y;
    }
}

// Sizes 2 to 5 have a revealed ship each; a neighbour on either side of that range gives null, not
// an exception.
TEST_F(ShootingGrid, RevealedShipsByTypeAndNoneForOtherTypes) {
    EXPECT_EQ(board.GetDestroyedBoat(2), board.RevealedBoat2);
    EXPECT_EQ(board.GetDestroyedBoat(3), board.RevealedBoat3);
    EXPECT_EQ(board.GetDestroyedBoat(4), board.RevealedBoat4);
    EXPECT_EQ(board.GetDestroyedBoat(5), board.RevealedBoat5);
    EXPECT_EQ(board.GetDestroyedBoat(1), nullptr);
    EXPECT_EQ(board.GetDestroyedBoat(6), nullptr);
}

TEST_F(ShootingGrid, ShootingLookThenResetBackToTheCleanPlacementLook) {
    board.StartShooting();
    EXPECT_FALSE(board.ShipsHolder->ActiveSelf());
    EXPECT_TRUE(board.ButtonsShootingGrid->ActiveSelf());

    // A match's worth of marks: hits, misses, a spent button, a revealed ship.
    auto* hit = board.GetSquareByPos(2, 3)->GetComponent<BoardSquare>();
    hit->ButtonObject->SetActive(false);
    hit->ShotSucceed->SetActive(true);
    auto* miss = board.GetSquareByPos(9, 9)->GetComponent<BoardSquare>();
    miss->ButtonObject->SetActive(false);
    miss->ShotMissed->SetActive(true);
    board.GetSquareByPos(0, 0)->GetComponent<BoardSquare>()->ShotAlternative->SetActive(true);
    auto* sunk = board.GetDestroyedBoat(3);
    sunk->SetActive(true);
    // Places the revealed ship's object itself, at column 4 and row 5, by the large board's
    // mapping.
    GameBoard::PositionShip(*sunk, 4, 5, false, false);
    EXPECT_FLOAT_EQ(sunk->LocalPosition().x, static_cast<float>(LargeBoardMapping.XOf(4)));

    // A copy, not a reference, so that the comparison after Reset is with the old values.
    const Boat fleetBefore = Record(5);
    board.Reset();
    EXPECT_TRUE(board.ShipsHolder->ActiveSelf());
    EXPECT_FALSE(board.ButtonsShootingGrid->ActiveSelf());
    for (auto* cell : board.Squares) {
        const auto* square = cell->GetComponent<BoardSquare>();
        EXPECT_TRUE(square->ButtonObject->ActiveSelf()) << cell->Name();
        EXPECT_FALSE(square->ShotMissed->ActiveSelf()) << cell->Name();
        EXPECT_FALSE(square->ShotSucceed->ActiveSelf()) << cell->Name();
        EXPECT_FALSE(square->ShotAlternative->ActiveSelf()) << cell->Name();
    }
    // Covers all four types, though only type 3 was shown above.
    for (int type = 2; type <= 5; ++type) {
        EXPECT_FALSE(board.GetDestroyedBoat(type)->ActiveSelf());
    }
    EXPECT_EQ(Record(5), fleetBefore) << "reset lays no new fleet";
}

TEST_F(MiniBoardSetup, TheFleetFliesInWithNineAnimationsStartingInOneFrame) {
    // Size 3 at column 4, row 2, not horizontal: the record expected on the mini board below.
    board.PositionShip(3, 4, 2, false, false);
    engine.Step();
    auto& tweens = engine.scene.Tweens();
    ASSERT_EQ(tweens.Count(), 0);
    ASSERT_FALSE(miniObject.ActiveSelf());
    // Read before Setup, which lifts the background to 20 and brings it back to this place.
    const Vector3 backgroundRest = mini.BackgroundObject->LocalPosition();

    mini.Setup(board.GetBoats());
    EXPECT_TRUE(miniObject.ActiveSelf());
    // A move and a scale for each of the four ships, plus one move for the background: 4 * 2 + 1.
    EXPECT_EQ(tweens.Count(), 9);

    // The mini size-3 ship has its own record, laid from the large one.
    const Boat& miniRecord = BoatHolder::RecordOf(*mini.Boat3);
    // Compares addresses: the two records must be separate objects even though their values are
    // equal.
    EXPECT_NE(&miniRecord, &Record(3));
    EXPECT_EQ(miniRecord, (Boat{4, 2, 3, false}));
    EXPECT_EQ(mini.Boat3->LocalRotation().z, -90);

    // At the start every ship sits on its large ship, at its scale; the background is up high.
    for (int size = 2; size <= 5; ++size) {
        GameObject* miniShips[] = {mini.Boat2, mini.Boat3, mini.Boat4, mini.Boat5};
        const auto& miniShip = *miniShips[size - 2];
        // World positions are compared, because the two ships' local positions belong to different
        // boards.
        EXPECT_NEAR(miniShip.Position().x, Ship(size).Position().x, 1e-4) << size;
        EXPECT_NEAR(miniShip.Position().y, Ship(size).Position().y, 1e-4) << size;
        EXPECT_FLOAT_EQ(miniShip.LocalPosition().z, -0.25f) << "depth unchanged";
        EXPECT_FLOAT_EQ(miniShip.LocalScale().x, 1) << size;
        EXPECT_FLOAT_EQ(miniShip.LocalScale().y, 1) << size;
    }
    EXPECT_FLOAT_EQ(mini.BackgroundObject->LocalPosition().y, 20);
    EXPECT_FLOAT_EQ(mini.BackgroundObject->LocalPosition().x, backgroundRest.x);

    // All nine end together after 0.4 seconds, on their rest values.
    int frames = 0;
    // Stops at any other count, so one tween ending early would leave 8 here and fail the check
    // for zero.
    while (tweens.Count() == 9) {
        engine.Step();
        ++frames;
    }
    EXPECT_EQ(tweens.Count(), 0) << "all nine finish in the same frame";
    EXPECT_EQ(frames, 25);
    // Column 4 of the mini grid lies at -2.428 + 2.2324 = -0.1956; row 2 lies at 2.449 - 1.1116 =
    // 1.3374, since y falls as rows go down.
    EXPECT_FLOAT_EQ(mini.Boat3->LocalPosition().x, static_cast<float>(-2.428 + 4 * 0.5581111));
    EXPECT_FLOAT_EQ(mini.Boat3->LocalPosition().y, static_cast<float>(2.449 - 2 * 0.5557778));
    EXPECT_FLOAT_EQ(mini.Boat3->LocalScale().x, 0.42f);
    EXPECT_EQ(mini.BackgroundObject->LocalPosition(), backgroundRest);
}

TEST_F(MiniBoardSetup, ASecondSetUpDuringTheFlightEndsOnTheSameRestValues) {
    // Taken before the first flight; a rest place read by the second Setup in mid-flight would be
    // wrong and show up against it.
    const Vector3 backgroundRest = mini.BackgroundObject->LocalPosition();
    mini.Setup(board.GetBoats());
    // Ten frames are well short of the 25 a flight takes, so the second call meets running tweens.
    engine.StepFrames(10);
    mini.Setup(board.GetBoats());
    EXPECT_EQ(engine.scene.Tweens().Count(), 9) << "the first flight was replaced";
    engine.StepSeconds(0.5);
    EXPECT_EQ(mini.BackgroundObject->LocalPosition(), backgroundRest);
    EXPECT_FLOAT_EQ(mini.Boat5->LocalScale().x, 0.42f);
}

TEST_F(MiniBoardSetup, AFleetWithoutASizeFailsAtThatSize) {
    // The list is a copy, so erasing from it leaves the board's own list whole.
    auto boats = board.GetBoats();
    boats.erase(boats.begin() + 2); // no size 4
    try {
        mini.Setup(boats);
        ADD_FAILURE() << "set up without a size-4 ship";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "can not find the boat with size 4");
    }
    // Setup goes up by size and does not undo earlier ships when it throws, so size 3 already
    // matches.
    EXPECT_EQ(BoatHolder::RecordOf(*mini.Boat3), Record(3)) << "the smaller ships were laid";
}

TEST_F(MiniBoardSetup, ResetHidesTheBoardAndClearsOnlyTheOpponentsMarks) {
    mini.Setup(board.GetBoats());
    // The mini board's squares carry their marks directly, with no GetComponent step as on the
    // large board.
    mini.GetSquareByPos(1, 1)->ShotMissed->SetActive(true);
    mini.GetSquareByPos(2, 2)->ShotAlternative->SetActive(true);
    mini.GetSquareByPos(3, 3)->ShotSucceed->SetActive(true);
    mini.Reset();
    EXPECT_FALSE(miniObject.ActiveSelf());
    EXPECT_FALSE(mini.GetSquareByPos(1, 1)->ShotMissed->ActiveSelf());
    EXPECT_FALSE(mini.GetSquareByPos(2, 2)->ShotAlternative->ActiveSelf());
    EXPECT_TRUE(mini.GetSquareByPos(3, 3)->ShotSucceed->ActiveSelf()) << "the mini board never shows it";
}

} // namespace
} // namespace bf::test
