#include "support/MatchScreenFixture.h"

#include "match/MatchStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace bf {
namespace {

// The match screen taken back after a lost connection, against a loopback server that plays the
// game server's part: it cuts the connection, takes the reconnection and sends the resume lines.
class ResumedMatchScreen : public test::MatchScreenFixture {
protected:
    // The user's turn, after a turn of the user's that ran out (0,0) and the opponent's shot (0,0).
    void ShootingAfterAMissedTurn() {
        OpenMatch();
        FixFleet();
        Serve({"SHOOTING_STARTS YOU_FIRST", "MY_SHOT_RESULT False 0 0 False 0 0 0 False",
               "OPPONENT_SHOT_RESULT False 0 0 False 0 0 0 False"});
    }

    // The connection dies without a word; the client reconnects by itself, signs in and asks for
    // its match, and this server answers: "MATCH_RESUME" with `start`'s fields, the fleet, then
    // `shots` (the "RESUME_SHOT" lines) and "RESUME_END".
    void CutAndResume(const std::string& start, std::initializer_list<std::string_view> shots) {
        peer->CloseWithoutNotify();
        ASSERT_TRUE(StepUntil([&] { return manager->Reconnecting(); }));
        engine.StepSeconds(0.6); // the first back-off
        peer = server.NextConnection();
        ASSERT_TRUE(peer && peer->WaitForHandshake());
        EXPECT_EQ(test::ReadLineStepping(engine, *peer).value_or(""),
                  std::string(test::Bom) + "AUTH ann@example.test S3SS10N 2.0.1 ios");
        EXPECT_EQ(test::ReadLineStepping(engine, *peer).value_or(""), "RESUME_MATCH");
        peer->SendLine("MATCH_RESUME Bo+R%C3%A9gis 4 1234 " + start);
        peer->SendLine("RESUME_FLEET 2 0 0 True 3 0 2 True 4 0 4 False 5 9 0 False");
        for (const auto shot : shots) {
            peer->SendLine("RESUME_SHOT " + std::string(shot));
        }
        Serve({"RESUME_END"});
        ASSERT_FALSE(manager->Reconnecting());
    }

    std::string Warning() {
        return match->missedTurnWarning.Object().ActiveInHierarchy() ? match->missedTurnWarning.Text() : "";
    }
    bool Missed(int x, int y) { return Square(x, y).ShotMissed->ActiveSelf(); }
};

// A shot sent just before the connection went: the resume shows whether the server had it. Had it
// not, and the turn is still the one it was aimed in, it is sent again, once; had it, or has a later
// turn come (the server shot for the user meanwhile), nothing is sent. The missed-turn warning shows
// the server's count across the drop.
TEST_F(ResumedMatchScreen, AShotLostWithTheConnectionIsSentAgainOnceAndTheMissedTurnsCarryOver) {
    ShootingAfterAMissedTurn();
    ASSERT_EQ(Warning(), "You missed a turn: two more and the match is lost");

    // Lost on the way: still the user's turn, the user's shots as before.
    Tap(Cell(5, 5));
    ASSERT_EQ(NextLine(), "SHOOT 5 5");
    CutAndResume("SHOOTING YOU 12000 1",
                 {"MINE False 0 0 False 0 0 0 False", "THEIRS False 0 0 False 0 0 0 False"});
    EXPECT_EQ(NextLine(), "SHOOT 5 5");
    EXPECT_TRUE(Blocked()) << "the shot waits for its result";
    EXPECT_EQ(Warning(), "You missed a turn: two more and the match is lost");
    Serve({"MY_SHOT_RESULT False 5 5 False 0 0 0 False"});
    EXPECT_TRUE(Missed(5, 5));
    EXPECT_EQ(Warning(), "") << "the user's own shot ends the run";
    Serve({"OPPONENT_SHOT_RESULT False 1 0 False 0 0 0 False"});

    // The server had it and the opponent has shot since: the state shows it, nothing is sent.
    Tap(Cell(6, 6));
    ASSERT_EQ(NextLine(), "SHOOT 6 6");
    CutAndResume("SHOOTING YOU 15000 0",
                 {"MINE False 0 0 False 0 0 0 False", "THEIRS False 0 0 False 0 0 0 False",
                  "MINE False 5 5 False 0 0 0 False", "THEIRS False 1 0 False 0 0 0 False",
                  "MINE False 6 6 False 0 0 0 False", "THEIRS False 2 0 False 0 0 0 False"});
    EXPECT_TRUE(Missed(6, 6));
    EXPECT_FALSE(Blocked());

    // Away for longer than the turn: the server shot (8,8) for the user, the opponent shot, and the
    // user's turn is a new one. The shot at (7,7) is not sent into it; one turn ran out since the
    // user's last own shot.
    Tap(Cell(7, 7));
    ASSERT_EQ(NextLine(), "SHOOT 7 7");
    CutAndResume("SHOOTING YOU 15000 1",
                 {"MINE False 0 0 False 0 0 0 False", "THEIRS False 0 0 False 0 0 0 False",
                  "MINE False 5 5 False 0 0 0 False", "THEIRS False 1 0 False 0 0 0 False",
                  "MINE False 6 6 False 0 0 0 False", "THEIRS False 2 0 False 0 0 0 False",
                  "MINE False 8 8 False 0 0 0 False", "THEIRS False 3 0 False 0 0 0 False"});
    EXPECT_FALSE(Blocked());
    EXPECT_FALSE(Missed(7, 7));
    EXPECT_TRUE(Missed(8, 8));
    EXPECT_EQ(Warning(), "You missed a turn: two more and the match is lost");
    Tap(Cell(9, 9));
    EXPECT_EQ(NextLine(), "SHOOT 9 9") << "no other line came before the user's next shot";
}

// An older server's state says nothing of missed turns: the count starts again from the resume.
TEST_F(ResumedMatchScreen, AStateWithoutTheMissedTurnsStartsTheCountAgain) {
    ShootingAfterAMissedTurn();
    CutAndResume("SHOOTING YOU 12000",
                 {"MINE False 0 0 False 0 0 0 False", "THEIRS False 0 0 False 0 0 0 False"});
    EXPECT_EQ(Warning(), "");
    EXPECT_EQ(match->status.MissedTurns(), 0);
}

} // namespace
} // namespace bf
