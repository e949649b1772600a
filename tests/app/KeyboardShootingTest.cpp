/*
 * Plays a match against a scripted server, with lines handed in by Serve and shots read back with
 * NextLine, and checks how arrows, Enter and Tab share the keyboard between aiming and button
 * focus. The two components built in the fixture point at the same board and blocker as the match
 * screen. Served lines and taps are followed by an engine step before the aiming state is checked.
 */
#include "support/MatchScreenFixture.h"

#include "board/KeyboardShooting.h"
#include "ui/KeyboardFocus.h"

#include <gtest/gtest.h>

#include <utility>

namespace bf {
namespace {

// The match screen with the keyboard focus and the grid's keyboard shooting, wired as the program
// wires them.
class KeyboardShootingScreen : public test::MatchScreenFixture {
protected:
    // Both pointers to the board and the focus are set before the first step, so no frame runs
    // with the shooting half wired.
    KeyboardShootingScreen() {
        focus = &engine.scene.CreateObject("Keyboard").AddComponent<KeyboardFocus>();
        shooting = &match->board.shootingGrid.AddComponent<KeyboardShooting>();
        shooting->gameBoard = &match->board.gameBoard;
        shooting->GridBlocker = &match->gridBlocker;
        shooting->focus = focus;
        engine.Step();
    }

    std::pair<int, int> Aim() const { return {shooting->AimX(), shooting->AimY()}; }
    void Press(Key key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            engine.PressKey(key);
        }
    }
    // False covers both a hidden ring and a name that finds no child, so only a true result shows
    // that the ring exists.
    bool RingShown(const char* name) {
        const auto* ring = match->board.shootingGrid.Find(name);
        return ring != nullptr && ring->ActiveInHierarchy();
    }

    KeyboardFocus* focus = nullptr;
    KeyboardShooting* shooting = nullptr;
};

TEST_F(KeyboardShootingScreen, EachTurnStartsOnTheGridAtTheLastAimedCellAndTheArrowsCrossShotCells) {
    OpenMatch();
    FixFleet();
    // Tab had the focus on a header button before the turn began.
    Press(Key::Tab);
    ASSERT_NE(focus->Focused(), nullptr);
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    engine.Step();
    EXPECT_TRUE(shooting->Aiming());
    EXPECT_EQ(focus->Focused(), nullptr) << "the turn begins on the grid";
    EXPECT_EQ(Aim(), std::pair(4, 4));
    EXPECT_TRUE(RingShown("AimRing"));

    Press(Key::Enter);
    EXPECT_EQ(NextLine(), "SHOOT 4 4");
    Serve({"MY_SHOT_RESULT True 4 4 False 0 0 0 False"});
    engine.Step();
    EXPECT_FALSE(shooting->Aiming()) << "the opponent's turn";
    Press(Key::Left);
    EXPECT_EQ(Aim(), std::pair(4, 4)) << "the arrows are the focus's in the opponent's turn";

    Serve({"OPPONENT_SHOT_RESULT False 0 0 False 0 0 0 False"});
    engine.Step();
    ASSERT_TRUE(shooting->Aiming());
    EXPECT_EQ(Aim(), std::pair(4, 4)) << "where the last shot was aimed";
    EXPECT_TRUE(shooting->AimIsShot());
    EXPECT_TRUE(RingShown("ShotCellRing"));
    EXPECT_FALSE(RingShown("AimRing"));
    Press(Key::Enter); // a shot cell: nothing goes out
    // Across the shot cell and back: every cell is one press from its neighbour.
    Press(Key::Right);
    EXPECT_EQ(Aim(), std::pair(5, 4));
    EXPECT_TRUE(RingShown("AimRing"));
    Press(Key::Left);
    Press(Key::Left);
    EXPECT_EQ(Aim(), std::pair(3, 4));
    // The far corners are in reach and the edges hold.
    Press(Key::Up, 6);
    // From (3, 4), four presses up and three left reach the corner; the two surplus presses each
    // way must leave the aim at 0.
    Press(Key::Left, 5);
    EXPECT_EQ(Aim(), std::pair(0, 0));
    // Nine presses are exactly enough to get from 0 to 9, so a single lost press would show.
    Press(Key::Down, 9);
    Press(Key::Right, 9);
    EXPECT_EQ(Aim(), std::pair(9, 9));
    Press(Key::Enter);
    EXPECT_EQ(NextLine(), "SHOOT 9 9") << "the shot cell's Enter sent nothing";
}

TEST_F(KeyboardShootingScreen, TabStillReachesTheButtonsAndABoxOverTheGridTakesTheKeys) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    engine.Step();
    Press(Key::Tab);
    ASSERT_EQ(focus->Focused(), &match->menuButton) << "the first button in reading order";
    EXPECT_FALSE(RingShown("AimRing"));
    // One press does two things: it drops the button focus and moves the aim from (4, 4) to (4,
    // 5).
    Press(Key::Down);
    EXPECT_EQ(focus->Focused(), nullptr) << "an arrow brings the keyboard back to the grid";
    EXPECT_EQ(Aim(), std::pair(4, 5));

    Tap(match->giveUpButton.Object());
    engine.Step();
    EXPECT_FALSE(shooting->Aiming());
    EXPECT_FALSE(RingShown("AimRing"));
    Press(Key::Right);
    EXPECT_EQ(Aim(), std::pair(4, 5));
    Tap(match->giveUpCancelButton.Object());
    engine.Step();
    EXPECT_TRUE(shooting->Aiming());
    // The aim outlives the box: the Right pressed while it was open is not made up for afterwards.
    Press(Key::Enter);
    EXPECT_EQ(NextLine(), "SHOOT 4 5");
}

} // namespace
} // namespace bf
