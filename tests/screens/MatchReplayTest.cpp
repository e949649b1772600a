/*
 * Plays one fixed four-shot replay through the replay screen and checks the step, the status text
 * and the cells of both boards as time, buttons and keys move it on. OpenReplay serves the reply,
 * opens the section and asks for match 9; a good reply starts playing by itself. Step counts the
 * shots already on the boards, so 0 is the state before the first and 4 the end. Time is stepped
 * by slightly more than a gap, so that the shot due at its end has been played.
 */
#include "screens/MatchReplay.h"
#include "app/MatchReplayScreenBuilder.h"
#include "platform/Displays.h"
#include "support/AccountScreensScene.h"
#include "ui/Palette.h"

namespace bf::test {
namespace {

// Three shots 1 s apart, then one 20 s later (a turn that ran out).
const char* const ReplayReply =
    R"({"hasError":false,"match":{"id":9,"opponent":"Bob","opponentAvatar":1,"outcome":"won","ending":"sunk",)"
    R"("pointsBefore":1000,"pointsAfter":1016,"date":"2027-01-02T07:00:00Z",)"
    R"("myFleet":"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",)"
    R"("opponentFleet":"2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False","shots":[)"
    R"({"mine":true,"x":9,"y":0,"hit":true,"sunk":false,"automatic":false,"ms":1000},)"
    R"({"mine":true,"x":9,"y":1,"hit":true,"sunk":true,"automatic":false,"ms":2000},)"
    R"({"mine":true,"x":0,"y":9,"hit":false,"sunk":false,"automatic":false,"ms":3000},)"
    R"({"mine":false,"x":1,"y":0,"hit":true,"sunk":false,"automatic":true,"ms":23000}]}})";

class MatchReplayTest : public AccountScreensScene {
protected:
    void OpenReplay(const std::string& reply) {
        server.ReplyWith({200, "OK", reply});
        const int before = server.RequestCount();
        Open(screen.Section, "Replay");
        MatchHistoryItem item;
        item.id = 9;
        item.opponent = "Bob";
        item.outcome = "won";
        item.ending = "sunk";
        replay.Open(item);
        ASSERT_TRUE(Settle(before + 1));
        engine.Step();
    }
    bool MarkerShown(const MatchReplay::BoardCells& cells, int x, int y) const {
        // Cells lie row by row, ten to a row, so x 9, y 1 is index 19. Neither coordinate is
        // checked, so both must be from 0 to 9.
        return cells.markers[static_cast<std::size_t>(x + 10 * y)]->Object().ActiveInHierarchy();
    }
    Colour PanelColour(const MatchReplay::BoardCells& cells, int x, int y) const {
        return cells.panels[static_cast<std::size_t>(x + 10 * y)]->colour;
    }

    MatchReplayScreenBuilder::Objects screen =
        MatchReplayScreenBuilder::Build(game.Screens, services, nullptr);
    // Refers into screen, so it must be declared after it: members are initialised in the order of
    // their declaration.
    MatchReplay& replay = screen.Controller;
};

TEST_F(MatchReplayTest, PlaysAtTheShotsOwnPaceAndFasterAtFourTimes) {
    OpenReplay(ReplayReply);
    const auto request = server.Requests().back();
    EXPECT_EQ(request.path, "/match_replay.php");
    EXPECT_EQ(request.Field("match"), "9");
    EXPECT_EQ(request.Field("username"), "ann@example.com");
    ASSERT_TRUE(screen.Stage.ActiveInHierarchy());
    EXPECT_TRUE(replay.Playing()) << "a replay starts playing when it arrives";
    EXPECT_EQ(replay.Step(), 0u);

    // The first shot is due at 1000 ms; its column 9 and row 0 are told as J1.
    engine.StepSeconds(1.05);
    EXPECT_EQ(replay.Step(), 1u);
    EXPECT_EQ(screen.Status.Text(), "Shot 1 of 4: You fired at J1, a hit.");
    EXPECT_TRUE(MarkerShown(replay.opponent, 9, 0));
    EXPECT_FALSE(MarkerShown(replay.opponent, 9, 1));

    Tap(screen.SpeedButton);
    EXPECT_EQ(replay.Speed(), 4);
    EXPECT_EQ(screen.SpeedButton.Object().Find("Caption")->GetComponent<TextDisplay>()->Text(), "4x");
    engine.StepSeconds(0.3);
    EXPECT_EQ(replay.Step(), 2u) << "a second between shots plays in a quarter at 4x";
    EXPECT_EQ(screen.Status.Text(), "Shot 2 of 4: You fired at J2, and sank a ship.");
    EXPECT_EQ(PanelColour(replay.opponent, 9, 1), Palette::Hit);
    // The 20 s wait is cut to MaxGapSeconds: 3 s at 1x, 0.75 s at 4x after the third shot's 0.25 s.
    engine.StepSeconds(0.3);
    EXPECT_EQ(replay.Step(), 3u);
    // This cell holds a ship but none of the shots lands on it, so it reads as water until the
    // last shot reveals the fleet.
    EXPECT_EQ(PanelColour(replay.opponent, 6, 0), Palette::Water) << "their fleet still hidden";
    // Uncut, the wait would take 20 / 4 = 5 s at this speed, so reaching the fourth shot here
    // proves that it was shortened.
    engine.StepSeconds(0.8);
    EXPECT_EQ(replay.Step(), 4u);
    EXPECT_EQ(screen.Status.Text(), "Shot 4 of 4: Bob fired at B1, a hit (time ran out).");
    EXPECT_FALSE(replay.Playing()) << "it stops at the last shot";
    EXPECT_EQ(PanelColour(replay.opponent, 6, 0), Palette::Hint) << "at the end their whole fleet shows";
    EXPECT_TRUE(MarkerShown(replay.own, 1, 0));
}

TEST_F(MatchReplayTest, PauseAndStepsByButtonsAndKeys) {
    OpenReplay(ReplayReply);
    Tap(screen.PlayButton);
    EXPECT_FALSE(replay.Playing());
    // The caption names what the next tap does, so it reads "Play" while paused.
    EXPECT_EQ(screen.PlayButton.Object().Find("Caption")->GetComponent<TextDisplay>()->Text(), "Play");
    engine.StepSeconds(2);
    EXPECT_EQ(replay.Step(), 0u) << "paused stays put";

    Tap(screen.StepForwardButton);
    Tap(screen.StepForwardButton);
    EXPECT_EQ(replay.Step(), 2u);
    Tap(screen.StepBackButton);
    EXPECT_EQ(replay.Step(), 1u);
    EXPECT_FALSE(MarkerShown(replay.opponent, 9, 1)) << "a step back takes the shot off the board";

    // The arrow keys move the same step as the buttons: on from 1 to 3, then back to 2.
    engine.PressKey(Key::Right);
    engine.PressKey(Key::Right);
    EXPECT_EQ(replay.Step(), 3u);
    engine.PressKey(Key::Left);
    EXPECT_EQ(replay.Step(), 2u);
    engine.PressKey(CharacterKey('s'));
    engine.PressKey(CharacterKey('s'));
    EXPECT_EQ(replay.Speed(), 16);
    engine.PressKey(Key::Space);
    EXPECT_TRUE(replay.Playing());
    // From step 2 the gaps left are 1 s and the 20 s cut to 3 s, which at 16x take 4 / 16 = 0.25
    // s, so half a second is enough to reach the end.
    engine.StepSeconds(0.5);
    EXPECT_EQ(replay.Step(), 4u);
    engine.PressKey(Key::Left);
    EXPECT_EQ(replay.Step(), 3u);
    EXPECT_EQ(PanelColour(replay.opponent, 6, 0), Palette::Water)
        << "stepping back from the end hides them again";

    // Play at the end starts over.
    engine.PressKey(Key::Right);
    engine.PressKey(Key::Space);
    EXPECT_EQ(replay.Step(), 0u);
    EXPECT_TRUE(replay.Playing());
}

TEST_F(MatchReplayTest, ARefusalOrAnUnreadableReplayIsSaidInWords) {
    OpenReplay(R"({"hasError":true,"error":"That match is not in your logbook."})");
    EXPECT_EQ(screen.Status.Text(), "The replay could not be fetched. That match is not in your logbook.");
    EXPECT_FALSE(screen.Stage.ActiveInHierarchy());
    NavigationMain::Back();

    std::string offBoard = ReplayReply;
    // Moves the third shot from row 9 to row 12, off the ten-row board. One such shot makes the
    // whole replay unreadable, and the stage stays hidden instead of playing the rest.
    offBoard.replace(offBoard.find(R"("x":0,"y":9)"), 11, R"("x":0,"y":12)");
    OpenReplay(offBoard);
    EXPECT_EQ(screen.Status.Text(), MatchReplay::UnreadableText);
    EXPECT_FALSE(screen.Stage.ActiveInHierarchy());
}

} // namespace
} // namespace bf::test
