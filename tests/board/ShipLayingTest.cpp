/*
 * Checks how the board lays its fleet, both at random and on request. ShuffleShips draws a
 * direction, a column and a row for each ship in order of size and draws again on an overlap;
 * scripted numbers make those draws exact. PositionShip then writes the ship's record and its
 * place on screen without applying any rule. The list from GetBoats, the ships and the drag
 * handlers share the same records, so a change is seen through each of them.
 */
#include "BoardFixture.h"

#include "common/GameValidator.h"

#include <stdexcept>

namespace bf::test {
namespace {

using ShipLaying = BoardFixture;

TEST_F(ShipLaying, EveryShuffledFleetIsLegalInSizeOrderAndFillsFourteenCells) {
    // Many seeds are used because one lucky fleet would prove little. The seed is set before each
    // shuffle and named in each message, so a failing fleet can be laid again.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        engine.platform.random.Seed(seed);
        board.ShuffleShips();
        const auto& boats = board.GetBoats();
        ASSERT_EQ(boats.size(), 4u) << "seed " << seed;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(boats[static_cast<std::size_t>(i)]->Size, i + 2) << "seed " << seed;
            // Compares addresses, not values: the list must hold the ship's own record, or later
            // moves would not show in it.
            EXPECT_EQ(boats[static_cast<std::size_t>(i)].get(), &Record(i + 2)) << "the ship's own record";
        }
        EXPECT_TRUE(GameValidator::ValidateBoatPlacement(boats)) << "seed " << seed;

        // Every cell a ship covers holds its size, and no other cell is taken.
        std::array<std::array<int, 10>, 10> expected{};
        // The grid is indexed by column first and row second, so a horizontal ship runs along the
        // first index.
        for (const auto& boat : boats) {
            for (int i = 0; i < boat->Size; ++i) {
                (boat->IsHorizontal ? expected[boat->X + i][boat->Y] : expected[boat->X][boat->Y + i]) =
                    boat->Size;
            }
        }
        EXPECT_EQ(board.board, expected) << "seed " << seed;
        int occupied = 0;
        for (const auto& column : board.board) {
            occupied +=
                static_cast<int>(std::count_if(column.begin(), column.end(), [](int v) { return v != 0; }));
        }
        // 2 + 3 + 4 + 5 = 14. Two ships sharing a cell would leave fewer cells taken.
        EXPECT_EQ(occupied, 14) << "seed " << seed;
    }
}

TEST_F(ShipLaying, ScriptedDrawsLayTheFleetAndRetryAnOverlap) {
    auto& random = engine.platform.random;
    // Size 2: r, X, Y. Size 3: one overlapping attempt, then one next to the first ship.
    // Sizes 4 and 5: vertical at the far columns.
    random.ScriptFloats({1.0f, 1.0f, 1.0f, 0.5f, 0.0f});
    // Read in pairs of column and row: (0, 0) for size 2, (0, 0) and then (0, 1) for size 3, (9,
    // 0) for size 4 and (8, 0) for size 5. The retry draws a new direction too, which is why there
    // are five floats for four ships.
    random.ScriptInts({0, 0, 0, 0, 0, 1, 9, 0, 8, 0});
    board.ShuffleShips();
    // Nothing left over means that exactly one attempt was repeated.
    EXPECT_EQ(random.ScriptedLeft(), 0u);
    EXPECT_EQ(Record(2), (Boat{0, 0, 2, true}));
    EXPECT_EQ(Record(3), (Boat{0, 1, 3, true})) << "the first attempt overlapped the size-2 ship";
    EXPECT_EQ(Record(4), (Boat{9, 0, 4, false})) << "r = 0.5 is vertical";
    EXPECT_EQ(Record(5), (Boat{8, 0, 5, false}));
    EXPECT_EQ(board.board[0][0], 2);
    // This and the next two lines look at the last cell of a ship, which proves its length and
    // direction. Column 3 of row 1, just past the size-3 ship, must be empty.
    EXPECT_EQ(board.board[2][1], 3);
    EXPECT_EQ(board.board[9][3], 4);
    EXPECT_EQ(board.board[8][4], 5);
    EXPECT_EQ(board.board[3][1], 0);
}

TEST_F(ShipLaying, DrawRangesKeepEveryShipOnTheBoard) {
    // The scripted source refuses a value outside the range asked for, so scripting each draw at
    // its largest value and one past it shows the exact ranges asked for.
    auto& random = engine.platform.random;
    // Scripts a whole shuffle in which just one ship has the draws under test. The others stand in
    // separate columns clear of it, so no retry uses up numbers meant for a later ship.
    const auto script = [&random](int size, bool horizontal, int x, int y) {
        for (int before = 2; before < size; ++before) { // vertical in columns 0 to 2
            random.ScriptFloats({0.0f});
            random.ScriptInts({before - 2, 0});
        }
        random.ScriptFloats({horizontal ? 1.0f : 0.0f});
        random.ScriptInts({x, y});
        for (int after = size + 1; after <= 5; ++after) { // vertical in columns 3 to 5, rows 0 to 4
            random.ScriptFloats({0.0f});
            random.ScriptInts({after, 0});
        }
    };
    for (int size = 2; size <= 5; ++size) {
        for (const bool horizontal : {true, false}) {
            // The range shrinks just along the ship: a horizontal size 4 may start in columns 0 to
            // 6 and rows 0 to 9.
            const int maxX = horizontal ? 10 - size : 9;
            const int maxY = horizontal ? 9 : 10 - size;
            script(size, horizontal, maxX, maxY);
            board.ShuffleShips();
            EXPECT_EQ(Record(size), (Boat{maxX, maxY, size, horizontal}));

            script(size, horizontal, maxX + 1, 0);
            EXPECT_THROW(board.ShuffleShips(), std::logic_error) << "X past its range, size " << size;
            // The refused draw leaves scripted numbers behind, which would spoil the next script.
            // As random is a reference, this replaces the platform's own generator.
            random = Random(7);
            script(size, horizontal, maxX, maxY + 1);
            EXPECT_THROW(board.ShuffleShips(), std::logic_error) << "Y past its range, size " << size;
            random = Random(7);
        }
    }
}

TEST_F(ShipLaying, EachShuffleLaysTheFleetAnewInANewList) {
    Lay({Boat{0, 0, 2, true}, Boat{0, 1, 3, true}, Boat{0, 2, 4, true}, Boat{0, 3, 5, true}});
    // Copies the list but not the records, which lets the test tell a new list from new records.
    const auto before = board.GetBoats();
    engine.platform.random.ScriptFloats({1, 1, 1, 1});
    engine.platform.random.ScriptInts({1, 5, 1, 6, 1, 7, 1, 8});
    // Sent by name from the board's object, so this also covers the board's answer to the message.
    boardObject.SendMessageDown("ShuffleShips");
    EXPECT_EQ(Record(5), (Boat{1, 8, 5, true}));
    EXPECT_EQ(board.GetBoats().size(), 4u);
    EXPECT_EQ(board.GetBoats()[3]->Y, 8);
    EXPECT_EQ(before[3]->Y, 8) << "old holders still share the records";
    EXPECT_EQ(Drag(5).boat.get(), &Record(5)) << "the drag handler shares the record too";
}

TEST_F(ShipLaying, TheBoardLaysAFleetEachTimeItIsShown) {
    // A copy is needed, because laying changes the record in place and a reference would follow
    // it.
    const Boat first = Record(5);
    ASSERT_EQ(board.GetBoats().size(), 4u) << "the first frame laid a fleet";
    boardObject.SetActive(false);
    // The draws must be scripted before the board is shown again, since showing it is what uses
    // them.
    engine.platform.random.ScriptFloats({0, 0, 0, 0});
    engine.platform.random.ScriptInts({0, 0, 1, 0, 2, 0, 3, 0});
    boardObject.SetActive(true);
    EXPECT_EQ(Record(5), (Boat{3, 0, 5, false}));
    EXPECT_NE(Record(5), first);
}

TEST_F(ShipLaying, ShipsAreShownOnTheirCellsWithEitherMapping) {
    auto& ship = Ship(4);
    ship.SetLocalPosition({0, 0, 1.5f});
    ship.SetLocalRotation({10, 20, 0});
    // The last argument picks the mapping: true is the small board, where column 9 lies at -2.428
    // + 9 * 0.5581111, about 2.595. With false the large board's origin and pitch apply.
    GameBoard::PositionShip(ship, 9, 9, true, true);
    EXPECT_FLOAT_EQ(ship.LocalPosition().x, static_cast<float>(-2.428 + 9 * 0.5581111));
    EXPECT_FLOAT_EQ(ship.LocalPosition().y, static_cast<float>(2.449 - 9 * 0.5557778));
    EXPECT_FLOAT_EQ(ship.LocalPosition().z, 1.5f) << "the depth is kept";
    EXPECT_EQ(ship.LocalRotation(), (Vector3{10, 20, 0}));

    GameBoard::PositionShip(ship, 0, 9, false, false);
    EXPECT_FLOAT_EQ(ship.LocalPosition().x, -7.228f);
    EXPECT_FLOAT_EQ(ship.LocalPosition().y, -9.08f);
    EXPECT_EQ(ship.LocalRotation(), (Vector3{10, 20, -90})) << "only the turn about the view axis changes";
    EXPECT_EQ(Record(4), (Boat{0, 9, 4, false})) << "the size never changes";

    // This form finds the ship by its size and must place it just as the form that is handed the
    // ship.
    board.PositionShip(4, 9, 0, true, false);
    EXPECT_FLOAT_EQ(ship.LocalPosition().x, 4.675f);
    EXPECT_FLOAT_EQ(ship.LocalPosition().y, 2.8f);
    EXPECT_EQ(ship.LocalRotation().z, 0);
    // Laying applies no rule: off the board is laid as told.
    board.PositionShip(2, 12, -3, true, false);
    EXPECT_EQ(Record(2), (Boat{12, -3, 2, true}));
}

TEST_F(ShipLaying, ASizeWithoutAShipIsAnErrorAndLaysNothing) {
    const Boat before2 = Record(2);
    // The sizes just outside 2 to 5, then zero and a negative one, whose sign must appear in the
    // message.
    for (int size : {1, 6, 0, -2}) {
        try {
            board.PositionShip(size, 0, 0, true, false);
            // Reached only if no exception was thrown, so a size that is quietly accepted fails
            // the test.
            ADD_FAILURE() << "size " << size << " was laid";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), "can not find the boat with size " + std::to_string(size));
        }
    }
    EXPECT_EQ(Record(2), before2);
    EXPECT_EQ(std::string(GameBoard::UnknownBoatSizeMessage), "unknown boat size");

    // The shuffle must report the gap with the same message as a direct call, and not pass over
    // the ship.
    board.Boat3 = nullptr; // a scene that lacks a ship
    try {
        board.ShuffleShips();
        ADD_FAILURE() << "a fleet was laid without its size-3 ship";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "can not find the boat with size 3");
    }
}

} // namespace
} // namespace bf::test
