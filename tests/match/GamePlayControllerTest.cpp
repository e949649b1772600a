/*
 * Drives the match controller through whole matches by calling its event handlers directly and
 * compares what the screen shows after each one. The fixture's OpenMatch sets up the match, and
 * Controller, Cell, Square and NextLine reach its parts and the lines sent to the server. Look and
 * Now reduce the screen to five flags, so a phase can be checked as one value. The handlers build
 * on the state left by earlier ones, so the order of calls within a test is part of what it
 * checks.
 */
#include "support/MatchScreenFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bf {
namespace {

// The match controller on the match screen, fed the session manager's events as its dispatch
// calls them, with the user's own actions going to a loopback game server.
class GamePlayControllerTest : public test::MatchScreenFixture {
protected:
    // The defaulted comparison covers all five flags, and the stream operator lets a failed check
    // print them by name.
    struct Look {
        bool blocker;
        bool timer;
        bool buttons;
        bool result;
        bool message;

        friend bool operator==(const Look&, const Look&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Look& look) {
            return out << "blocker " << look.blocker << ", timer " << look.timer << ", buttons "
                       << look.buttons << ", result " << look.result << ", message " << look.message;
        }
    };

    // The timer flag is taken from its running routine, so it tells whether time is being counted
    // and not whether a timer object is visible.
    Look Now() {
        return {Blocked(), match->timer.RoutineCount() > 0, match->readyButton.Object().ActiveSelf(),
                match->endGameScreen.Object().ActiveSelf(), match->messageDisconnected.ActiveSelf()};
    }

    // Delivers the placement event without pressing ready, so the phase after placement is reached
    // with no line sent to the server. The strings come in groups of four, one group for each of
    // four ships.
    void FleetFixedDirectly() {
        Controller().onShipsPlaced(
            {"2", "0", "0", "True", "3", "0", "2", "True", "4", "0", "4", "False", "5", "9", "0", "False"});
    }
};

TEST_F(GamePlayControllerTest, EveryPhaseShowsItsBlockerTimerButtonsAndScreens) {
    OpenMatch();
    auto& c = Controller();
    struct Row {
        const char* entered;
        std::function<void()> act;
        Look look;
    };
    // The rows form one continuous match: each act starts from the screen the row before it left,
    // so rows cannot be reordered or run alone. The acts run in the loop below, not while the
    // table is built.
    const std::vector<Row> rows = {
        {"placement", [] {}, {false, true, true, false, false}},
        {"placement confirmed", [&] { c.onReadyClicked(); }, {false, true, false, false, false}},
        {"fleet fixed", [&] { FleetFixedDirectly(); }, {false, false, false, false, false}},
        {"user's turn", [&] { c.StartShooting(true); }, {false, true, false, false, false}},
        {"user's shot sent", [&] { c.onUserShoot(&Cell(4, 4)); }, {true, true, false, false, false}},
        {"opponent's turn",
         [&] { c.onMyShotResult(false, 4, 4, false, 0, 0, 0, false); },
         {true, false, false, false, false}},
        {"user's turn again",
         [&] { c.opponentShotResult(false, 1, 1, false, 0, 0, 0, false); },
         {false, true, false, false, false}},
        {"opponent's turn after the server shot for the user",
         [&] { c.onMyShotResult(false, 7, 7, false, 0, 0, 0, false); },
         {true, false, false, false, false}},
        {"user's turn once more",
         [&] { c.opponentShotResult(false, 1, 2, false, 0, 0, 0, false); },
         {false, true, false, false, false}},
        {"connection lost", [&] { c.onDisconnect("lost"); }, {false, true, false, false, true}},
        {"finished",
         [&] { c.onGameResult(false, 1200, 1190, 1300, 1310); },
         {false, false, false, true, true}},
        {"left", [&] { c.onDisconnectedClickedOk(); }, {false, false, true, false, false}},
    };
    for (const auto& row : rows) {
        row.act();
        EXPECT_EQ(Now(), row.look) << row.entered;
    }
    // Twelve characters cover the command and its space; the placement after them is not compared.
    EXPECT_EQ(NextLine().substr(0, 12), "PLACE_SHIPS ");
    // Read straight after the placement, so neither the fixed fleet nor the start of shooting sent
    // a line in between.
    EXPECT_EQ(NextLine(), "SHOOT 4 4");
    EXPECT_TRUE(peer->WaitForPeerClose()) << "leaving closes the connection";
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
}

TEST_F(GamePlayControllerTest, WhenTheOpponentStartsTheGridIsBlockedAndAShotIsIgnored) {
    OpenMatch();
    FleetFixedDirectly();
    Controller().StartShooting(false);
    EXPECT_EQ(Now(), (Look{true, false, false, false, false}));
    Controller().onUserShoot(&Cell(3, 3));
    // A marker line: if the shot had been sent, its line would be read before RING, so there is no
    // need to wait for silence.
    manager->Ring();
    EXPECT_EQ(NextLine(), "RING") << "the blocked shot sent nothing";
    // The square keeps its button and can still be shot at later.
    EXPECT_TRUE(Square(3, 3).ButtonObject->ActiveSelf());
}

TEST_F(GamePlayControllerTest, TheUsersVoiceWaitsWhileTheOpponentsPanelSpeaks) {
    OpenMatch();
    FleetFixedDirectly();
    Controller().StartShooting(false);
    // The opponent's hit: their panel speaks for its clip's second.
    Controller().opponentShotResult(true, 0, 0, false, 0, 0, 0, false);
    ASSERT_TRUE(match->opponentPanel.avatar.IsPlaying);
    EXPECT_FALSE(Controller().canOpponentAvatarPlaySound);
    // The user's hit while it speaks: the break sound, and the user's voice stays saved for later.
    Controller().onMyShotResult(true, 5, 5, false, 0, 0, 0, false);
    EXPECT_FALSE(match->myPanel.avatar.IsPlaying);
    EXPECT_EQ(PlayedCount("ship_break_progress"), 1);
    // The permission is used up only by speaking, so a hit that had to stay silent does not cost
    // the user their voice.
    EXPECT_TRUE(Controller().canMyAvatarPlaySound);
    // Once the clip has ended, the user's next hit is voiced.
    engine.StepSeconds(1.1);
    ASSERT_FALSE(match->opponentPanel.avatar.IsPlaying);
    // A miss hands the turn back to the user and leaves the opponent's spent voice as it was.
    Controller().opponentShotResult(false, 1, 0, false, 0, 0, 0, false);
    Controller().onMyShotResult(true, 6, 5, false, 0, 0, 0, false);
    EXPECT_TRUE(match->myPanel.avatar.IsPlaying);
    // Still one: a voiced hit does not play the break sound as well.
    EXPECT_EQ(PlayedCount("ship_break_progress"), 1);
    EXPECT_FALSE(Controller().canMyAvatarPlaySound);
    // The opponent's second hit says nothing: their voice is spent until they sink a ship.
    Controller().opponentShotResult(true, 0, 1, false, 0, 0, 0, false);
    EXPECT_FALSE(match->opponentPanel.avatar.IsPlaying);
    // Each side has landed two hits by now, which takes both energies from 14 to 12.
    EXPECT_EQ(match->myPanel.energy.Text(), "12");
    EXPECT_EQ(match->opponentPanel.energy.Text(), "12");

    // Leaving the match restores both voices and both energies.
    Controller().onCancelClicked();
    EXPECT_TRUE(Controller().canMyAvatarPlaySound);
    EXPECT_TRUE(Controller().canOpponentAvatarPlaySound);
    EXPECT_EQ(match->myPanel.energy.Text(), "14");
    EXPECT_EQ(match->opponentPanel.energy.Text(), "14");
}

TEST_F(GamePlayControllerTest, AResultKeepsTheNewPointsBeforeTheCountEnds) {
    OpenMatch();
    // The first pair is the user's old and new points, and the count on screen starts from 1000.
    Controller().onGameResult(true, 1000, 1020, 900, 880);
    EXPECT_EQ(services->myPoints, 1020);
    EXPECT_EQ(match->resultPoints.Text(), "1000");
    // The running routine shows that the points were stored while the count was still under way.
    EXPECT_GT(match->endGameScreen.RoutineCount(), 0);
}

TEST_F(GamePlayControllerTest, AMatchAfterTheFirstStartsFromACleanScreen) {
    OpenMatch();
    FleetFixedDirectly();
    Controller().StartShooting(true);
    // The first match leaves marks on both boards, a shot square, a fixed fleet and a count that
    // has only just begun, so the second has something to clear.
    Controller().onUserShoot(&Cell(2, 2));
    Controller().onMyShotResult(true, 2, 2, true, 3, 2, 2, false);
    Controller().opponentShotResult(true, 4, 4, false, 0, 0, 0, false);
    Controller().onGameResult(true, 1000, 1020, 900, 880);
    Controller().onCancelClicked();

    // Lets go of the first match's connection before a second match is opened.
    peer = nullptr;
    OpenMatch();
    // The same look as the placement row in the phase test: timer and buttons on, everything else
    // off.
    EXPECT_EQ(Now(), (Look{false, true, true, false, false}));
    EXPECT_TRUE(match->board.shipsHolder.ActiveInHierarchy());
    EXPECT_FALSE(match->board.shootingGrid.ActiveSelf());
    EXPECT_FALSE(match->board.revealedShips[1]->ActiveSelf());
    EXPECT_TRUE(Square(2, 2).ButtonObject->ActiveSelf());
    EXPECT_FALSE(Square(2, 2).ShotSucceed->ActiveSelf());
    EXPECT_FALSE(MiniSquare(4, 4).ShotAlternative->ActiveSelf());
    EXPECT_FALSE(match->board.miniBoardObject.ActiveSelf());
}

} // namespace
} // namespace bf
