/*
 * Drives the match screen with taps, stepped engine time and server lines, then checks the texts,
 * marks and effects that tell the player how the match stands. Each test opens a match, and the
 * ones that need shooting settle the fleet before the server names who shoots first. The turn
 * passes when a shot result arrives, not when a cell is tapped, so turn expectations come after
 * the served result. Lines sent by the client are read in order through NextLine, so a test reads
 * each one before it can check a later one. The table of endings calls the controller's callbacks
 * directly and resets the match between rows.
 */
#include "support/MatchScreenFixture.h"

#include "match/MatchStatus.h"
#include "ui/Palette.h"
#include "ui/ShakeEffect.h"
#include "ui/TypeScale.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// The helpers read the screen at the moment of the call, so call them again after each tap, step
// or served line instead of keeping a result.
class MatchStatusScreen : public test::MatchScreenFixture {
protected:
    std::string Status() { return match->statusLine.Text(); }
    bool Warned() { return match->missedTurnWarning.Object().ActiveInHierarchy(); }
    bool MyMark() { return match->myPanel.turnMark.ActiveInHierarchy(); }
    bool TheirMark() { return match->opponentPanel.turnMark.ActiveInHierarchy(); }
    // A label that is switched off reads as empty whatever text it still holds, so an expected ""
    // means that the player sees no reason.
    std::string Ending() {
        return match->resultEnding.Object().ActiveSelf() ? match->resultEnding.Text() : "";
    }
};

TEST_F(MatchStatusScreen, TheLineUnderTheBoardSaysWhatTheMatchWaitsForAndWhoseTurnItIs) {
    OpenMatch();
    EXPECT_EQ(Status(), "Drag a ship to move it; double-click or R to turn it");
    EXPECT_FALSE(MyMark() || TheirMark());
    Tap(match->readyButton.Object());
    // Finding the prefix with rfind at position 0 is a starts-with test: only the command is
    // checked, whatever layout the fleet has.
    EXPECT_EQ(NextLine().rfind("PLACE_SHIPS ", 0), 0u);
    EXPECT_EQ(Status(), "Waiting for Bo Régis to place the fleet...");
    FixFleet();
    // A settled fleet does not start the shooting, so the line keeps waiting until
    // SHOOTING_STARTS.
    EXPECT_EQ(Status(), "Waiting for Bo Régis to place the fleet...");

    Serve({"SHOOTING_STARTS YOU_FIRST"});
    EXPECT_EQ(Status(), "Your turn");
    EXPECT_EQ(match->statusLine.colour, Palette::Accent) << "the user's own turn stands out";
    EXPECT_GT(match->statusLine.fontSize, TypeScale::Body);
    EXPECT_TRUE(MyMark());
    EXPECT_FALSE(TheirMark());
    // The shot limit is 30 s, the bar shows after 10 s: its label counts the 20 s that are left.
    engine.StepSeconds(10.1);
    ASSERT_TRUE(match->timerLabel.Object().ActiveInHierarchy());
    EXPECT_EQ(match->timerLabel.Text(), "20 s left");
    engine.StepSeconds(5);
    // 15.1 s of the 30 have passed, so 14.9 s are left and the label says 15; cutting off the
    // fraction would give 14 here and 19 above.
    EXPECT_EQ(match->timerLabel.Text(), "15 s left");

    Tap(Cell(1, 1));
    EXPECT_EQ(NextLine(), "SHOOT 1 1");
    Serve({"MY_SHOT_RESULT False 1 1 False 0 0 0 False"});
    EXPECT_EQ(Status(), "Bo Régis's turn");
    EXPECT_EQ(match->statusLine.colour, Palette::Text);
    EXPECT_FALSE(MyMark());
    EXPECT_TRUE(TheirMark());
    EXPECT_FALSE(match->timerLabel.Object().ActiveInHierarchy()) << "the label goes with the bar";
    EXPECT_FALSE(Warned()) << "the user shot in time";

    Serve({"OPPONENT_SHOT_RESULT False 3 3 False 0 0 0 False"});
    EXPECT_EQ(Status(), "Your turn");
    EXPECT_TRUE(MyMark());
    Serve({"GAME_RESULT True 1090 1107 1234 1217"});
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(MyMark() || TheirMark());
}

TEST_F(MatchStatusScreen, TurnsThatRunOutAreCountedAndTheThirdLosesWithTheReasonAndPointsShown) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    // The server shoots for a user whose time ran out; the user's own shot ends the run.
    Serve({"MY_SHOT_RESULT False 0 0 False 0 0 0 False"});
    ASSERT_TRUE(Warned());
    EXPECT_EQ(match->missedTurnWarning.Text(), "You missed a turn: two more and the match is lost");
    Serve({"OPPONENT_SHOT_RESULT False 0 0 False 0 0 0 False"});
    Tap(Cell(5, 5));
    EXPECT_EQ(NextLine(), "SHOOT 5 5");
    Serve({"MY_SHOT_RESULT False 5 5 False 0 0 0 False"});
    EXPECT_FALSE(Warned());

    // The opponent's miss hands the turn over, and the result that follows without a tap counts as
    // a missed turn. The user's own shot at 5,5 ended the earlier run, so the warning starts again
    // at "two more".
    Serve({"OPPONENT_SHOT_RESULT False 1 0 False 0 0 0 False", "MY_SHOT_RESULT False 1 0 False 0 0 0 False"});
    EXPECT_EQ(match->missedTurnWarning.Text(), "You missed a turn: two more and the match is lost");
    Serve({"OPPONENT_SHOT_RESULT False 2 0 False 0 0 0 False", "MY_SHOT_RESULT False 2 0 False 0 0 0 False"});
    EXPECT_EQ(match->missedTurnWarning.Text(), "You missed a turn: one more and the match is lost");
    EXPECT_TRUE(Warned());
    // The third turn runs out: a server without the ending's word still lets the screen tell why.
    Serve({"OPPONENT_SHOT_RESULT False 3 0 False 0 0 0 False", "GAME_RESULT False 1090 1074 1234 1250"});
    EXPECT_TRUE(match->endGameScreen.Object().ActiveSelf());
    EXPECT_EQ(Ending(), "Your time ran out three turns in a row.");
    // The change is the user's new points less the old ones, the first two numbers of the result:
    // 1074 - 1090 = -16.
    EXPECT_EQ(match->resultPointsChange.Text(), "-16");
    EXPECT_FALSE(Warned());
}

TEST_F(MatchStatusScreen, TheResultSaysHowTheMatchEnded) {
    OpenMatch();
    FixFleet();
    // The server's word, through the wire.
    Serve({"GAME_RESULT True 1090 1107 1234 1217 disconnect"});
    EXPECT_EQ(Ending(), "Your opponent left the match.");
    EXPECT_EQ(match->resultPointsChange.Text(), "+17");

    // One row: the server's word for the ending (empty for none), who won, how many ships each
    // side sank on the screen, and the sentence expected.
    struct Case {
        const char* word;
        bool youWin;
        int sunkByUser;
        int sunkByOpponent;
        const char* ending;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"give_up", true, 0, 0, "Your opponent gave up."},
             {"timeouts", true, 1, 0, "Your opponent's time ran out three turns in a row."},
             {"sunk", false, 1, 4, "Your fleet was sunk."},
             // No word (an older server): the sinkings the screen saw tell it.
             {"", true, 4, 2, "You sank the enemy fleet."},
             {"", false, 3, 4, "Your fleet was sunk."},
             // Nothing the screen saw explains it, and nothing is made up.
             {"", true, 2, 1, ""},
             {"surrender", false, 0, 0, ""},
         }) {
        // Clears what the previous row left behind. If sinkings added up across rows, the row with
        // 2 sunk by the user would follow rows with 4 and 3 and could no longer expect an empty
        // ending.
        Controller().ResetAndDisconnectGame();
        // Each sinking gets its own cell along row 0 but the same ship size, 2, so four of them
        // pass for a sunk fleet by their number, not by their sizes.
        for (int i = 0; i < c.sunkByUser; ++i) {
            Controller().onMyShotResult(true, i, 0, true, 2, i, 0, false);
        }
        for (int i = 0; i < c.sunkByOpponent; ++i) {
            Controller().opponentShotResult(true, i, 0, true, 2, i, 0, false);
        }
        // The word has to arrive before the result, which shows the ending. For an empty word the
        // callback is skipped altogether, as when the server sends none.
        if (*c.word != '\0') {
            Controller().onMatchEndReason(c.word);
        }
        Controller().onGameResult(c.youWin, 1000, 1000, 1000, 1000);
        EXPECT_EQ(Ending(), c.ending) << c.word << " " << c.youWin;
        // Equal old and new points still carry a sign: zero is shown as "+0".
        EXPECT_EQ(match->resultPointsChange.Text(), "+0");
    }
}

TEST_F(MatchStatusScreen, TheResultCardStepsAsideForTheFinalBoardsWhichCannotBeShot) {
    OpenMatch();
    FixFleet();
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    Tap(Cell(2, 3));
    EXPECT_EQ(NextLine(), "SHOOT 2 3");
    // The hit and the result arrive together, so the boards seen afterwards must still hold the
    // last shot.
    Serve({"MY_SHOT_RESULT True 2 3 False 0 0 0 False", "GAME_RESULT False 1090 1074 1234 1250 give_up"});
    ASSERT_TRUE(match->resultCard.ActiveInHierarchy());

    Tap(match->seeBoardsButton.Object());
    EXPECT_FALSE(match->resultCard.ActiveInHierarchy());
    EXPECT_TRUE(match->boardsView.ActiveInHierarchy());
    EXPECT_TRUE(match->board.shootingGrid.ActiveInHierarchy());
    EXPECT_TRUE(Square(2, 3).ShotSucceed->ActiveInHierarchy()) << "the user's hit is still there";
    EXPECT_TRUE(match->board.miniBoardObject.ActiveInHierarchy());
    // A press on a cell meets the cover: nothing goes out.
    Tap(Cell(7, 7));
    Tap(match->backToResultButton.Object());
    EXPECT_TRUE(match->resultCard.ActiveInHierarchy());
    EXPECT_FALSE(match->boardsView.ActiveInHierarchy());
    Tap(match->backButton.Object());
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
    // Read only at the end, so a SHOOT 7 7 sent at any moment since the tap would turn up here
    // instead.
    EXPECT_EQ(NextLine(), "<nothing>") << "the covered cell sent nothing";
}

TEST_F(MatchStatusScreen, AChatLineInTheUsersTurnMarksTheButtonInsteadOfOpeningThePanel) {
    OpenMatch();
    FixFleet();
    auto& panel = chatPanel->panel;
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    Serve({"CHAT Bo:Hurry+up"});
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_TRUE(match->chatUnreadMark.ActiveInHierarchy());
    // The line is kept in the chat although the panel stays shut.
    EXPECT_EQ(chatPanel->chat.bubblesList.size(), 1u);
    Tap(match->chatButton.Object());
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_FALSE(match->chatUnreadMark.ActiveInHierarchy());
    // Closes the panel again; left open, it would make the check for opening by itself pass
    // without proving anything.
    Tap(match->chatButton.Object());

    // In the opponent's turn a line opens the panel as before.
    Tap(Cell(0, 0));
    EXPECT_EQ(NextLine(), "SHOOT 0 0");
    // The miss comes first and gives the opponent the turn, so the chat line behind it falls in
    // their turn.
    Serve({"MY_SHOT_RESULT False 0 0 False 0 0 0 False", "CHAT Bo:Missed%21"});
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_FALSE(match->chatUnreadMark.ActiveInHierarchy());
}

TEST_F(MatchStatusScreen, TheGiveUpBoxPutsPlayOnFirstAndDrawsGiveUpInTheHitColour) {
    OpenMatch();
    Tap(match->giveUpButton.Object());
    ASSERT_TRUE(match->giveUpBox.ActiveSelf());
    const auto& playOn = match->giveUpCancelButton.Object();
    const auto& giveUp = match->giveUpConfirmButton.Object();
    // Positions are compared on x alone: the harmless choice stands to the left.
    EXPECT_LT(playOn.Position().x, giveUp.Position().x);
    EXPECT_EQ(giveUp.GetComponent<ImageDisplay>()->colour, Palette::Hit);
    EXPECT_EQ(playOn.GetComponent<ImageDisplay>()->colour, Palette::Accent);
}

TEST_F(MatchStatusScreen, RingsShakeTheBellAndThePortraitAndSoundAtMostOnceInTwoSeconds) {
    OpenMatch();
    Tap(match->alertButton.Object());
    EXPECT_EQ(NextLine(), "RING");
    EXPECT_TRUE(match->bellShake.IsShaking()) << "the sender sees the ring go out";
    engine.StepSeconds(1);
    EXPECT_FALSE(match->bellShake.IsShaking());

    // Taken before the rings, so that the last check can show that shakes restarted in mid-swing
    // leave no offset behind.
    const Vector3 rest = match->opponentPanel.ringShake.Object().LocalPosition();
    Serve({"RING", "RING", "RING"});
    EXPECT_TRUE(match->opponentPanel.ringShake.IsShaking());
    EXPECT_TRUE(match->bellShake.IsShaking());
    EXPECT_FALSE(match->myPanel.ringShake.IsShaking());
    EXPECT_EQ(PlayedCount("ring"), 1);
    engine.StepSeconds(1.5);
    Serve({"RING"});
    EXPECT_EQ(PlayedCount("ring"), 1) << "1.5 s after the last sound";
    // 1.5 s + 0.6 s = 2.1 s since the last sound, so the next ring is heard. The silent ring in
    // between must not restart the wait, or only 0.6 s would have passed.
    engine.StepSeconds(0.6);
    Serve({"RING"});
    EXPECT_EQ(PlayedCount("ring"), 2);
    engine.StepSeconds(1);
    EXPECT_FALSE(match->opponentPanel.ringShake.IsShaking());
    EXPECT_EQ(match->opponentPanel.ringShake.Object().LocalPosition(), rest) << "back where it stood";
}

} // namespace
} // namespace bf
