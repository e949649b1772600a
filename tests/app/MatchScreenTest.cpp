#include "support/MatchScreenFixture.h"

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "common/GameValidator.h"
#include "platform/Shape.h"
#include "support/BoatPrinting.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

using test::Bom;

// Adds nothing to the shared fixture; it gives these tests their suite name.
class MatchScreen : public test::MatchScreenFixture {};

TEST_F(MatchScreen, TheOpenedMatchShowsBothPlayersStartsThePlacementTimerAndTheMusic) {
    engine.StepSeconds(0.7); // the music has found itself silent and paused
    ASSERT_EQ(MusicStatus(), AudioParametersStatus::Paused);
    OpenMatch();
    EXPECT_TRUE(match->section.ActiveInHierarchy());
    EXPECT_FALSE(lobbySection->ActiveInHierarchy());
    EXPECT_EQ(match->myPanel.name.Text(), "Ann");
    EXPECT_EQ(match->opponentPanel.name.Text(), "Bo Régis");
    // Avatar indices count from zero while the sound names count from one, so index 2 here speaks
    // as avatar3 and the opponent's index 4 as avatar5 in the turns test.
    EXPECT_EQ(match->myPanel.avatar.Avatar->index, 2);
    EXPECT_EQ(match->opponentPanel.avatar.Avatar->index, 4);
    EXPECT_EQ(match->myPanel.energy.Text(), "14");
    EXPECT_EQ(MusicStatus(), AudioParametersStatus::TransitionToPlay);
    EXPECT_TRUE(match->readyButton.Object().ActiveSelf());
    EXPECT_TRUE(match->shuffleButton.Object().ActiveSelf());
    EXPECT_FALSE(Blocked());
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(match->board.gameBoard.GetBoats()));
    // Everything the player touches is on the phone's screen.
    for (const GameObject* object :
         {&match->readyButton.Object(), &match->shuffleButton.Object(), &match->menuButton.Object(),
          &match->musicButton.Object(), &match->chatButton.Object(), &match->alertButton.Object(),
          &match->giveUpButton.Object(), &Cell(0, 0), &Cell(9, 9), &match->myPanel.object,
          &match->opponentPanel.object}) {
        const Vector2 pixel = engine.ScreenPointOf(*object);
        EXPECT_TRUE(pixel.x > 0 && pixel.x < 1080 && pixel.y > 0 && pixel.y < 1920) << object->Name();
    }
    // The placement bar appears after 20 seconds.
    engine.StepSeconds(19.9);
    EXPECT_FALSE(match->timerBar.Object().ActiveSelf());
    // The bar is still hidden after 19.9 s, and 0.2 s more carries the clock past 20 s, so the two
    // checks pin its appearance to that short span.
    engine.StepSeconds(0.2);
    EXPECT_TRUE(match->timerBar.Object().ActiveSelf());
}

TEST_F(MatchScreen, ReadySendsTheFleetAsLaidInSizeOrderAndTheServersLayoutIsShownOnBothBoards) {
    OpenMatch();
    Tap(match->shuffleButton.Object());
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(match->board.gameBoard.GetBoats()));
    // A known layout, then the size-4 ship dragged two columns right and four rows down.
    auto& board = match->board.gameBoard;
    // The arguments begin with size, column, row and whether the ship lies flat. Sizes 2, 3 and 4
    // lie in rows 0, 2 and 4 from column 0, and size 5 stands in column 9, which leaves row 8 free
    // for the drag.
    board.PositionShip(2, 0, 0, true, false);
    board.PositionShip(3, 0, 2, true, false);
    board.PositionShip(4, 0, 4, true, false);
    board.PositionShip(5, 9, 0, false, false);
    const auto* art = match->board.ships[2]->Find("Art");
    engine.input.BeginTouch(0, engine.ScreenPointOf(*art));
    engine.Step();
    engine.input.MoveTouch(0, engine.ScreenPointOf(art->Position() + Vector3{2 * 1.3225555f, -4 * 1.32f, 0}));
    engine.Step();
    engine.input.EndTouch(0);
    engine.Step();
    // A Boat is written column, row, size, flat. The size-4 ship went from column 0, row 4 to
    // column 2, row 8. The test stops here if the drag failed, since the line expected below
    // contains this position.
    ASSERT_EQ(Ship(4), (Boat{2, 8, 4, true}));

    Tap(match->readyButton.Object());
    // Each ship is sent as size, column, row and True when it lies flat, so the dragged ship reads
    // 4 2 8 True. Size comes first here but third in a Boat.
    EXPECT_EQ(NextLine(), "PLACE_SHIPS 2 0 0 True 3 0 2 True 4 2 8 True 5 9 0 False");
    EXPECT_FALSE(match->readyButton.Object().ActiveSelf());
    EXPECT_FALSE(match->shuffleButton.Object().ActiveSelf());
    EXPECT_EQ(match->timer.RoutineCount(), 1) << "the placement countdown goes on";

    // The server moves sizes 2 and 3 away from what was sent and keeps 4 and 5. A client that went
    // on showing its own layout would fail the next checks.
    Serve({"SHIPS_PLACED 2 1 1 False 3 5 5 True 4 2 8 True 5 9 0 False"});
    EXPECT_EQ(Ship(2), (Boat{1, 1, 2, false}));
    EXPECT_EQ(Ship(3), (Boat{5, 5, 3, true}));
    EXPECT_EQ(match->timer.RoutineCount(), 0);
    EXPECT_FALSE(match->timerBar.Object().ActiveSelf());
    EXPECT_TRUE(match->board.miniBoardObject.ActiveSelf());
    // Mini ships are stored by size minus two, so index 1 is the size-3 ship.
    EXPECT_EQ(BoatHolder::RecordOf(*match->board.miniShips[1]), (Boat{5, 5, 3, true}));
}

TEST_F(MatchScreen, TheServersFleetArrivesWithoutReadyAndAMalformedOneChangesNothing) {
    OpenMatch();
    // A copy, taken before the line is served, so that the later comparison is with the old value
    // and not with the record itself.
    const Boat before = Ship(5);
    // The x stands where True or False belongs, in the third of four groups. The line is refused
    // and logged, and the ready button stays, so the player can still send a fleet.
    Serve({"SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 x 5 9 0 False"});
    EXPECT_TRUE(engine.platform.log.Contains("Dropped a malformed SHIPS_PLACED line"));
    EXPECT_EQ(Ship(5), before);
    EXPECT_TRUE(match->readyButton.Object().ActiveSelf());

    FixFleet();
    // Ready was never tapped here: the arrival of the server's fleet alone puts the placement
    // buttons away.
    EXPECT_FALSE(match->readyButton.Object().ActiveSelf());
    EXPECT_FALSE(match->shuffleButton.Object().ActiveSelf());
    EXPECT_EQ(Ship(4), (Boat{0, 4, 4, false}));
    EXPECT_EQ(Ship(5), (Boat{9, 0, 5, false}));
    EXPECT_TRUE(match->board.miniBoardObject.ActiveSelf());
    EXPECT_EQ(BoatHolder::RecordOf(*match->board.miniShips[3]), (Boat{9, 0, 5, false}));
}

// A shot result reads hit, column, row, sunk, then the sunk ship's size, column, row and whether
// it lies flat, with zeros and False when nothing sank. The turn passes to the other side after
// hits and misses alike, and the shooting countdown runs during the user's turn.
TEST_F(MatchScreen, TurnsAlternateWithShotsByTouchHitsSinkingsVoicesAndEnergy) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    EXPECT_TRUE(match->board.shootingGrid.ActiveInHierarchy());
    EXPECT_FALSE(match->board.shipsHolder.ActiveInHierarchy());
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(match->timer.RoutineCount(), 1) << "the shooting countdown";

    // The cell named row 3, column 7.
    ASSERT_EQ(Cell(6, 2).Name(), "Cell_3_7");
    // The cell's name is row first from one, but the line sent is column first from zero, so
    // Cell_3_7 goes out as SHOOT 6 2.
    Tap(Cell(6, 2));
    EXPECT_EQ(NextLine(), "SHOOT 6 2");
    // Blocked from the moment of the shot, and still blocked after its result, until the
    // opponent's result comes in.
    EXPECT_TRUE(Blocked());
    // A second touch before the result sends nothing: the next line out is the ring.
    Tap(Cell(3, 3));
    Tap(match->alertButton.Object());
    EXPECT_EQ(NextLine(), "RING");

    // A hit: the user's panel speaks instead of the break sound; the opponent loses energy.
    Serve({"MY_SHOT_RESULT True 6 2 False 0 0 0 False"});
    EXPECT_FALSE(Square(6, 2).ButtonObject->ActiveSelf());
    EXPECT_TRUE(Square(6, 2).ShotSucceed->ActiveSelf());
    EXPECT_EQ(match->opponentPanel.energy.Text(), "13");
    EXPECT_TRUE(Played("avatar3_sound1"));
    EXPECT_FALSE(Played("ship_break_progress"));
    EXPECT_TRUE(match->myPanel.avatar.IsPlaying);
    // The hit has used up the voice. Until a sinking sets this flag again, a further hit plays the
    // break sound instead, as the next shot shows.
    EXPECT_FALSE(Controller().canMyAvatarPlaySound);
    EXPECT_TRUE(Blocked());
    // The countdown stops with the user's turn, so no routine is left while the opponent is to
    // shoot.
    EXPECT_EQ(match->timer.RoutineCount(), 0);

    // The opponent misses: the user's turn.
    Serve({"OPPONENT_SHOT_RESULT False 5 5 False 0 0 0 False"});
    EXPECT_TRUE(MiniSquare(5, 5).ShotMissed->ActiveSelf());
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(match->timer.RoutineCount(), 1);

    // A sinking hit while the voice is spent: the break sound, then the sinking and its ship.
    Tap(Cell(0, 0));
    EXPECT_EQ(NextLine(), "SHOOT 0 0");
    Serve({"MY_SHOT_RESULT True 0 0 True 2 0 0 True"});
    EXPECT_TRUE(Played("ship_break_progress"));
    EXPECT_TRUE(Played("ship_sink"));
    // Revealed ships are stored by size minus two, so the sunk size-2 ship is index 0. It starts
    // hidden and takes its position from the server's line.
    auto& revealed = *match->board.revealedShips[0];
    EXPECT_TRUE(revealed.ActiveSelf());
    EXPECT_EQ(BoatHolder::RecordOf(revealed), (Boat{0, 0, 2, true}));
    EXPECT_TRUE(Controller().canMyAvatarPlaySound);

    // The user's voice has ended (its clip lasts a second of game time, however slow the frames).
    engine.StepSeconds(1.1);
    ASSERT_FALSE(match->myPanel.avatar.IsPlaying);
    // The opponent hits and sinks: the user loses energy and the opponent's panel speaks once.
    Serve({"OPPONENT_SHOT_RESULT True 0 0 True 2 0 0 True"});
    // A sinking hit costs one point of energy, as a plain hit does: 14 becomes 13.
    EXPECT_EQ(match->myPanel.energy.Text(), "13");
    // The mini board marks this hit with ShotAlternative, while the large board used ShotSucceed.
    EXPECT_TRUE(MiniSquare(0, 0).ShotAlternative->ActiveSelf());
    EXPECT_TRUE(Played("avatar5_sound1"));
    // The hit in this line spends the voice and the sinking in the same line restores it, so the
    // hit must be handled before the sinking. In the other order the flag would end up false.
    EXPECT_TRUE(Controller().canOpponentAvatarPlaySound) << "set again by the sinking";
    EXPECT_FALSE(Blocked());

    // A miss of the user's.
    Tap(Cell(9, 9));
    EXPECT_EQ(NextLine(), "SHOOT 9 9");
    Serve({"MY_SHOT_RESULT False 9 9 False 0 0 0 False"});
    EXPECT_TRUE(Square(9, 9).ShotMissed->ActiveSelf());
    EXPECT_TRUE(Played("shot_missed"));
}

TEST_F(MatchScreen, WhenTheOpponentShootsFirstTheGridIsBlockedUntilTheirShotLands) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS OPPONENT_FIRST"});
    EXPECT_TRUE(Blocked());
    // No countdown runs for the opponent's turn.
    EXPECT_EQ(match->timer.RoutineCount(), 0);
    Tap(Cell(4, 4));
    // Column 9, row 0 is one end of the size-5 ship that FixFleet laid. Although it is a hit, the
    // turn passes to the user and the grid opens.
    Serve({"OPPONENT_SHOT_RESULT True 9 0 False 0 0 0 False"});
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(match->myPanel.energy.Text(), "13");
    Tap(Cell(4, 4));
    EXPECT_EQ(NextLine(), "SHOOT 4 4") << "the blocked touch sent nothing";
}

TEST_F(MatchScreen, ASinkingOfAnUnknownSizeMarksTheCellAndSoundsButRevealsNothing) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    Tap(Cell(2, 2));
    EXPECT_EQ(NextLine(), "SHOOT 2 2");
    // Size 7 would need index 5 among four revealed ships, which hold sizes 2 to 5. The hit and
    // the sinking sound must still go through before the missing ship is noticed.
    Serve({"MY_SHOT_RESULT True 2 2 True 7 2 2 True", "SHOOTING_STARTS YOU_FIRST"});
    EXPECT_TRUE(Square(2, 2).ShotSucceed->ActiveSelf());
    EXPECT_TRUE(Played("ship_sink"));
    for (auto* ship : match->board.revealedShips) {
        EXPECT_FALSE(ship->ActiveSelf());
    }
    EXPECT_TRUE(engine.platform.log.Contains("no revealed ship for size 7"));
    // An unknown size is not a malformed line: it gets a log entry of its own and the rest of the
    // result counts.
    EXPECT_FALSE(engine.platform.log.Contains("Dropped a malformed"));
}

TEST_F(MatchScreen, AShotResultOffTheBoardIsDroppedAndTheNextLineStillArrives) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    // Columns and rows run from 0 to 9, so 10 and -1 are each one step outside. By the index
    // formula column 10, row 0 would be 10, which is column 0, row 1; without the range check a
    // wrong cell would be marked.
    Serve({"MY_SHOT_RESULT True 10 0 False 0 0 0 False", "OPPONENT_SHOT_RESULT True 0 -1 False 0 0 0 False",
           "OPPONENT_SHOT_RESULT False 3 3 False 0 0 0 False"});
    EXPECT_EQ(engine.platform.log.Count("Dropped a malformed"), 2);
    // Both dropped lines claim hits, so energy still at 14 on each side shows that they were
    // refused before any of their effects.
    EXPECT_EQ(match->opponentPanel.energy.Text(), "14");
    EXPECT_EQ(match->myPanel.energy.Text(), "14");
    EXPECT_TRUE(MiniSquare(3, 3).ShotMissed->ActiveSelf());
}

TEST_F(MatchScreen, TheResultCountsThePointsAndPlayAgainReturnsToTheLobbyAndSearches) {
    // As in the program, the music's start-up check (0.6 s after it starts) is over before a match
    // can end; a pause before it would be overwritten by it.
    engine.StepSeconds(0.7);
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    // After the outcome come the user's old and new points, then the opponent's: 1090 to 1115 and
    // 1234 to 1210.
    Serve({"GAME_RESULT True 1090 1115 1234 1210"});
    EXPECT_TRUE(engine.platform.log.Contains("myNewPoints=1115 opponentNewPoints=1210"));
    EXPECT_TRUE(match->endGameScreen.Object().ActiveSelf());
    // The new total is stored as soon as the line arrives and only the text counts up, so leaving
    // the screen early loses no points.
    EXPECT_EQ(services->myPoints, 1115) << "before the count has ended";
    EXPECT_NE(match->resultPoints.Text(), "1115");
    EXPECT_TRUE(match->victoryTitle.ActiveSelf());
    EXPECT_FALSE(match->defeatTitle.ActiveSelf());
    EXPECT_TRUE(Played("win_game"));
    EXPECT_EQ(MusicStatus(), AudioParametersStatus::TransitionToPause);
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(match->timer.RoutineCount(), 0);
    // Each 0.09 s wait ends on a frame boundary: at 60 frames a second a step takes 6 frames.
    engine.StepSeconds(24 * 0.1 - 0.05);
    // The wait was 2.35 s, half a step short of the 24th step. The 23 steps done so far give 1090
    // + 23 = 1113.
    EXPECT_EQ(match->resultPoints.Text(), "1113");
    // This crosses the 24th step, which must land on the final 1115, not on 1114. Sampling half a
    // step away from each boundary keeps one frame more or less from changing the result.
    engine.StepSeconds(0.1);
    EXPECT_EQ(match->resultPoints.Text(), "1115");

    Tap(match->playAgainButton.Object());
    // The finished match's connection must be closed, since the new search opens its own.
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
    EXPECT_FALSE(match->section.ActiveInHierarchy());
    EXPECT_FALSE(match->endGameScreen.Object().ActiveSelf());
    EXPECT_TRUE(lobby->SearchGameModal->ActiveSelf());
    // The boards, panels and buttons are ready for the next match.
    EXPECT_FALSE(match->board.miniBoardObject.ActiveSelf());
    EXPECT_FALSE(match->board.shootingGrid.ActiveSelf());
    EXPECT_EQ(match->myPanel.avatar.energyNum, 14);
    EXPECT_TRUE(match->readyButton.Object().ActiveSelf());
    // A new search goes out on a new connection.
    engine.StepSeconds(0.12);
    auto next = server.NextConnection();
    // Checks the pointer before using it, so a connection that never came fails the test instead
    // of crashing it.
    ASSERT_TRUE(next && next->WaitForHandshake());
    // The Bom prefix stands before the first line of the connection and not before FIND_MATCH. If
    // no line arrives, value_or gives an empty text and the comparison fails plainly.
    EXPECT_EQ(test::ReadLineStepping(engine, *next).value_or(""),
              std::string(Bom) + "AUTH ann@example.test S3SS10N 2.0.1 ios");
    EXPECT_EQ(test::ReadLineStepping(engine, *next).value_or(""), "FIND_MATCH");
}

TEST_F(MatchScreen, ADefeatAndTheLobbyButtonLeaveWithoutANewSearch) {
    OpenMatch();
    // The result comes while ships are still being placed, without FixFleet or SHOOTING_STARTS,
    // and must end the match all the same. Here the user's points fall, from 1105 to 1095.
    Serve({"GAME_RESULT False 1105 1095 1000 1010"});
    EXPECT_TRUE(Played("fail_game"));
    EXPECT_TRUE(match->defeatTitle.ActiveSelf());
    Tap(match->backButton.Object());
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
    EXPECT_FALSE(lobby->SearchGameModal->ActiveSelf());
    // No routine may be left in the lobby, or a search could still start later.
    EXPECT_EQ(lobby->RoutineCount(), 0);
}

TEST_F(MatchScreen, GivingUpAsksFirstThenSendsGiveUpClosesAndShowsTheLobbyWithoutAMessage) {
    // The music's start-up check is over before the match: the frames that wait for the result
    // below must not see it decide.
    engine.StepSeconds(0.7);
    OpenMatch();
    FixFleet();
    Tap(match->giveUpButton.Object());
    EXPECT_TRUE(match->giveUpBox.ActiveSelf());
    Tap(match->giveUpCancelButton.Object());
    EXPECT_FALSE(match->giveUpBox.ActiveSelf());
    EXPECT_TRUE(match->section.ActiveInHierarchy());
    EXPECT_TRUE(match->board.miniBoardObject.ActiveSelf()) << "the match is as it was";

    Tap(match->giveUpButton.Object());
    Tap(match->giveUpConfirmButton.Object());
    EXPECT_EQ(NextLine(), "GIVE_UP") << "nothing was sent by the cancelled box";
    // The connection ends with the server's result.
    Serve({"GAME_RESULT False 1090 1074 1234 1250"});
    EXPECT_TRUE(peer->WaitForPeerClose());
    // The reader thread tells of the close a few frames later, sooner or later by the machine's load.
    EXPECT_TRUE(StepUntil([&] { return lobbySection->ActiveInHierarchy(); }));
    EXPECT_FALSE(match->section.ActiveInHierarchy());
    EXPECT_FALSE(match->giveUpBox.ActiveSelf());
    EXPECT_FALSE(match->messageDisconnected.ActiveSelf());
    EXPECT_FALSE(match->endGameScreen.Object().ActiveSelf());
    EXPECT_EQ(MusicStatus(), AudioParametersStatus::TransitionToPause);
}

TEST_F(MatchScreen, ALostConnectionShowsOneMessageAndItsOkReturnsToTheLobby) {
    OpenMatch();
    FixFleet();
    peer->CloseWithoutNotify();
    // The loss reaches the screen some frames after the peer closes, so the test steps until the
    // message shows instead of checking at once.
    ASSERT_TRUE(StepUntil([&] { return match->messageDisconnected.ActiveSelf(); }));
    // A second notice for the same loss changes nothing.
    Controller().onDisconnect("again");
    EXPECT_TRUE(match->messageDisconnected.ActiveSelf());
    EXPECT_TRUE(match->section.ActiveInHierarchy()) << "the match stays until the user confirms";
    Tap(match->disconnectedOkButton.Object());
    EXPECT_FALSE(match->messageDisconnected.ActiveSelf());
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
    EXPECT_FALSE(match->section.ActiveInHierarchy());
    EXPECT_FALSE(match->board.miniBoardObject.ActiveSelf());
}

TEST_F(MatchScreen, TheChatButtonOpensAndClosesThePanelAndTheChatIsEmptiedAfterTheMatch) {
    OpenMatch();
    auto& panel = chatPanel->panel;
    EXPECT_FALSE(panel.ActiveSelf());
    Tap(match->chatButton.Object());
    EXPECT_TRUE(panel.ActiveSelf());
    Tap(match->chatButton.Object());
    EXPECT_FALSE(panel.ActiveSelf());
    // The sender's name stands before the colon and the text is URL-encoded: a plus is a space and
    // %21 an exclamation mark. An arriving line opens the panel without a tap.
    Serve({"CHAT Bo:Hello+there%21"});
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_EQ(chatPanel->chat.bubblesList.size(), 1u);
    Serve({"GAME_RESULT True 1090 1091 1234 1233"});
    Tap(match->backButton.Object());
    // Leaving the match empties the list, so the next opponent's chat does not start with these
    // bubbles.
    EXPECT_TRUE(chatPanel->chat.bubblesList.empty());
}

TEST_F(MatchScreen, TheSoundButtonShowsASilencedSpeakerWhileSoundIsOff) {
    OpenMatch();
    auto& button = match->musicButton.Object();
    // Looks up the icon child by name at each call, so the answer is the state at that moment.
    const auto shows = [&](const char* icon) { return button.Find(icon)->ActiveSelf(); };
    EXPECT_TRUE(shows("Icon"));
    EXPECT_FALSE(shows("IconOff"));
    Tap(button);
    // The icons are compared after a further frame, because they follow IsSoundOn and not the tap
    // itself.
    engine.Step();
    EXPECT_FALSE(sound->IsSoundOn);
    EXPECT_FALSE(shows("Icon"));
    EXPECT_TRUE(shows("IconOff"));
    // Switched back elsewhere (the settings screen), the button follows.
    sound->IsSoundOn = true;
    engine.Step();
    EXPECT_TRUE(shows("Icon"));
    EXPECT_FALSE(shows("IconOff"));
}

TEST_F(MatchScreen, WhileTheChatPanelIsOpenEveryCellOfTheGridCanStillBeShot) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    Tap(match->chatButton.Object());
    Serve({"CHAT Bo:Watch+your+stern%21"});
    auto& panel = chatPanel->panel;
    ASSERT_TRUE(panel.ActiveInHierarchy());

    // What a touch at each cell's centre reaches is that cell's own button, not the panel.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const Shape2D* shape = engine.scene.ShapeAt(Cell(x, y).Position().XY());
            ASSERT_NE(shape, nullptr) << x << "," << y;
            EXPECT_EQ(&shape->Object(), match->board.cellButtons[GameBoard::CellIndex(x, y)])
                << x << "," << y;
        }
    }
    // The panel's own controls stay within reach on the screen too, and so does the chat button that
    // closes it again.
    for (const GameObject* control : {&chatPanel->sendButton.Object(), &chatPanel->inputButton.Object(),
                                      &chatPanel->closeButton.Object(), &match->chatButton.Object()}) {
        const Shape2D* shape = engine.scene.ShapeAt(control->Position().XY());
        EXPECT_TRUE(shape != nullptr && &shape->Object() == control) << control->Name();
        const Vector2 pixel = engine.ScreenPointOf(*control);
        EXPECT_TRUE(pixel.y > 0 && pixel.y < 1920) << control->Name();
    }

    // A shot at the grid's middle goes out with the panel still open.
    Tap(Cell(4, 5));
    EXPECT_EQ(NextLine(), "SHOOT 4 5");
    EXPECT_TRUE(panel.ActiveInHierarchy());
}

} // namespace
} // namespace bf
