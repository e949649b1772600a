#include "server/game/GameCoordinator.h"

#include "server/matchsupport/MemoryPlayerStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using Id = GameCoordinator::ConnectionId;

class RecordingTransport : public GameCoordinator::Transport {
public:
    void Send(Id connection, std::string_view line) override { lines[connection].emplace_back(line); }
    void Close(Id connection) override { closed.insert(connection); }
    std::vector<std::string> Take(Id connection) {
        auto taken = std::move(lines[connection]);
        lines[connection].clear();
        return taken;
    }
    std::map<Id, std::vector<std::string>> lines;
    std::set<Id> closed;
};

constexpr auto AnnFleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";
constexpr auto BoFleet = "PLACE_SHIPS 2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False";

// Ann (connection 1) and Bo (connection 2) in a match; Ann's connection closes without GIVE_UP
// and her seat is held for 30 s.
class SeatHoldTest : public testing::Test {
protected:
    SeatHoldTest() {
        store.Add({1, "ann@example.test", "Ann", 2, 1000, false}, "SESSION-ANN");
        store.Add({2, "bo@example.test", "Bo: the Great", 5, 1010, false}, "SESSION-BO");
        store.Add({3, "cy@example.test", "Cy", 1, 990, false}, "SESSION-CY");
        options.match.timers.maxSecondsPerShoot = 5;
        options.pingInterval = 1h; // only the match's lines
        options.reconnectWindow = 30s;
        Start();
    }

    void Start() {
        coordinator.emplace(options, store, transport, [](std::string_view) {});
        SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
        SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 ios");
        Line(1, "FIND_MATCH");
        Line(2, "FIND_MATCH");
        transport.Take(1);
        transport.Take(2);
    }

    void Line(Id connection, std::string_view line) { coordinator->Received(connection, line, now); }
    void SignIn(Id connection, const std::string& auth) {
        coordinator->Opened(connection, now);
        Line(connection, auth);
    }
    void Advance(GameTime by) {
        now += by;
        coordinator->Advance(now);
    }

    // Both fleets placed with Ann on turn (the seed decides the first shooter: retried until so).
    void ShootingWithAnnOnTurn() {
        for (std::uint32_t seed = 0;; ++seed) {
            Line(1, AnnFleet);
            Line(2, BoFleet);
            if (transport.Take(1).back() == "SHOOTING_STARTS YOU_FIRST") {
                transport.Take(2);
                return;
            }
            options.seed = seed + 1;
            transport = {};
            Start();
        }
    }

    GameTime PerShot() const {
        return std::chrono::seconds(options.match.timers.maxSecondsPerShoot) + options.match.grace;
    }

    test::MemoryPlayerStore store;
    RecordingTransport transport;
    GameCoordinator::Options options;
    GameTime now{50000};
    std::optional<GameCoordinator> coordinator;
};

// The seat is held in each phase and taken back by a new sign-in, which is told the state of the
// match; play then goes on with the usual lines.
TEST_F(SeatHoldTest, ASeatHeldInEachPhaseIsTakenBackWithTheMatchState) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::string> resume; // what Ann's new connection gets
        Id from;                         // then a line the match takes: from Ann (7) or Bo (2)
        std::string next;
        std::string answer; // how the first line Ann gets for it begins
    } cases[] = {
        {"placement, no fleet yet",
         [] {},
         {"MATCH_RESUME Bo%3A+the+Great 5 1010 PLACEMENT OPPONENT 63000 0", "RESUME_END"},
         7,
         AnnFleet,
         "SHIPS_PLACED 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True"},
        {"placement, fleet fixed",
         [&] { Line(1, AnnFleet); },
         {"MATCH_RESUME Bo%3A+the+Great 5 1010 PLACEMENT OPPONENT 63000 0",
          "RESUME_FLEET 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True", "RESUME_END"},
         2,
         BoFleet,
         "SHOOTING_STARTS "},
        {"shooting, Ann on turn",
         [&] {
             ShootingWithAnnOnTurn();
             Line(1, "SHOOT 6 0");
             Line(2, "SHOOT 0 0");
         },
         {"MATCH_RESUME Bo%3A+the+Great 5 1010 SHOOTING YOU 5000 0",
          "RESUME_FLEET 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
          "RESUME_SHOT MINE True 6 0 False 0 0 0 False", "RESUME_SHOT THEIRS True 0 0 False 0 0 0 False",
          "RESUME_END"},
         7,
         "SHOOT 6 1",
         "MY_SHOT_RESULT True 6 1 False 0 0 0 False"},
        {"shooting, Bo on turn, a ship of Bo's sunk",
         [&] {
             ShootingWithAnnOnTurn();
             Line(1, "SHOOT 9 0");
             Line(2, "SHOOT 9 9");
             Line(1, "SHOOT 9 1");
         },
         {"MATCH_RESUME Bo%3A+the+Great 5 1010 SHOOTING OPPONENT 5000 0",
          "RESUME_FLEET 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
          "RESUME_SHOT MINE True 9 0 False 0 0 0 False", "RESUME_SHOT THEIRS False 9 9 False 0 0 0 False",
          "RESUME_SHOT MINE True 9 1 True 2 9 0 False", "RESUME_END"},
         2,
         "SHOOT 0 9",
         "OPPONENT_SHOT_RESULT False 0 9 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.seed = 0;
        store.SetPoints(1, 1000);
        store.SetPoints(2, 1010);
        transport = {};
        Start();
        c.before();
        transport.Take(1);
        transport.Take(2);
        coordinator->Closed(1, now);
        EXPECT_EQ(transport.Take(2), std::vector<std::string>{"OPPONENT_AWAY 30"});
        EXPECT_EQ(coordinator->MatchesRunning(), 1u);
        EXPECT_EQ(coordinator->SeatsHeld(), 1u);

        Advance(0ms);
        SignIn(7, "AUTH Ann SESSION-ANN 2.7.1 ios");
        EXPECT_EQ(transport.Take(7), c.resume);
        EXPECT_EQ(transport.Take(2), std::vector<std::string>{"OPPONENT_BACK"});
        EXPECT_EQ(coordinator->SeatsHeld(), 0u);
        Line(7, "RESUME_MATCH"); // a reconnecting client asks; the seat is already back
        EXPECT_TRUE(transport.Take(7).empty());
        Line(c.from, c.next);
        const auto lines = transport.Take(7);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with(c.answer)) << lines.front();
        Line(2, "GIVE_UP");
        ASSERT_FALSE(transport.Take(7).empty()) << "the result goes to the new connection";
        EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    }
}

// The window passes: the match ends as a disconnect ends it, once, and nothing is held after.
TEST_F(SeatHoldTest, ASeatNotTakenBackInTimeLosesTheMatchOnce) {
    // A player who gives up and then closes has no seat to hold.
    ShootingWithAnnOnTurn();
    Line(1, "GIVE_UP");
    coordinator->Closed(1, now);
    EXPECT_EQ(coordinator->SeatsHeld(), 0u);
    ASSERT_EQ(store.Records().size(), 1u);
    EXPECT_EQ(store.Records().back().result, "give_up");

    // The usual 20 s turns: Ann's turn runs out once within the window, shot for her.
    options.match.timers.maxSecondsPerShoot = 20;
    transport = {};
    Start();
    ShootingWithAnnOnTurn();
    Line(1, "SHOOT 9 9");
    Line(2, "SHOOT 9 9");
    Line(1, "SHOOT 8 9");
    coordinator->Closed(1, now);
    Line(2, "SHOOT 8 9");
    transport.Take(2);
    Advance(PerShot());
    const auto automatic = transport.Take(2);
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_TRUE(automatic[0].starts_with("OPPONENT_SHOT_RESULT ")) << automatic[0];
    Advance(30s - PerShot() - 1ms);
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    Advance(1ms);
    const auto lines = transport.Take(2);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("GAME_RESULT True 1010 ")) << lines.back();
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    EXPECT_EQ(coordinator->SeatsHeld(), 0u);
    ASSERT_EQ(store.Records().size(), 2u);
    EXPECT_EQ(store.Records().back().result, "disconnect");
    EXPECT_GT(store.PointsOf(2), 1010);
    const int annPoints = store.PointsOf(1);

    // Too late: Ann signs in to the lobby; a reconnecting client is told nothing is held.
    Advance(10s);
    SignIn(7, "AUTH Ann SESSION-ANN 2.7.1 ios");
    EXPECT_TRUE(transport.Take(7).empty());
    Line(7, "RESUME_MATCH");
    EXPECT_EQ(transport.Take(7), std::vector<std::string>{"NO_MATCH_HELD"});
    Advance(60s);
    EXPECT_EQ(store.Records().size(), 2u);
    EXPECT_EQ(store.PointsOf(1), annPoints);

    // Both gone at once: both seats run out together and the match ends once.
    transport = {};
    Start();
    coordinator->Closed(1, now);
    coordinator->Closed(2, now);
    EXPECT_EQ(coordinator->SeatsHeld(), 2u);
    Advance(30s);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    EXPECT_EQ(coordinator->SeatsHeld(), 0u);
    EXPECT_EQ(store.Records().size(), 3u);
}

// While the seat is held the clock runs: a turn that runs out is shot for the player, and the
// third in a row loses the match, counted across the drop and the return.
TEST_F(SeatHoldTest, TurnsRunOutWhileTheSeatIsHeldAsTheyWouldWithThePlayerThere) {
    ShootingWithAnnOnTurn();
    coordinator->Closed(1, now);
    transport.Take(2);
    Advance(PerShot());
    auto bo = transport.Take(2);
    ASSERT_EQ(bo.size(), 1u);
    EXPECT_TRUE(bo[0].starts_with("OPPONENT_SHOT_RESULT ")) << bo[0];
    Line(2, "SHOOT 9 9");
    Advance(PerShot());
    ASSERT_EQ(transport.Take(2).size(), 2u); // Bo's shot and Ann's second automatic one
    Line(2, "SHOOT 8 9");

    // Ann is back on turn with two timeouts, which the state counts (her screen warns of the
    // last one left); the automatic shots are hers in the state.
    SignIn(7, "AUTH Ann SESSION-ANN 2.7.1 ios");
    const auto resume = transport.Take(7);
    ASSERT_EQ(resume.size(), 7u);
    EXPECT_EQ(resume[0], "MATCH_RESUME Bo%3A+the+Great 5 1010 SHOOTING YOU 5000 2");
    EXPECT_TRUE(resume[2].starts_with("RESUME_SHOT MINE ")) << resume[2];
    EXPECT_TRUE(resume[4].starts_with("RESUME_SHOT MINE ")) << resume[4];
    EXPECT_TRUE(resume[5].starts_with("RESUME_SHOT THEIRS ")) << resume[5];
    Advance(PerShot());
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    ASSERT_EQ(store.Records().size(), 1u);
    EXPECT_EQ(store.Records().back().result, "timeouts");
    const auto result = transport.Take(7);
    ASSERT_FALSE(result.empty());
    EXPECT_TRUE(result.back().starts_with("GAME_RESULT False 1000 ")) << result.back();
}

// A held seat goes only to its own account, only while its match runs; a connection that is still
// open is replaced by the new sign-in and the seat moves over at once. A client that knows no
// resume lines and searches again leaves the match as a disconnect does.
TEST_F(SeatHoldTest, OnlyTheSameAccountTakesBackASeatOfARunningMatch) {
    coordinator->Closed(1, now);
    transport.Take(2);
    SignIn(8, "AUTH cy@example.test SESSION-CY 2.7.1 ios");
    EXPECT_TRUE(transport.Take(8).empty());
    Line(8, "RESUME_MATCH");
    EXPECT_EQ(transport.Take(8), std::vector<std::string>{"NO_MATCH_HELD"});
    SignIn(9,
           "AUTH bo@example.test SESSION-BO 2.7.1 ios"); // Bo's own second sign-in holds Bo's seat, not Ann's
    EXPECT_TRUE(transport.closed.count(2));
    EXPECT_EQ(transport.Take(9).front(), "MATCH_RESUME Ann 2 1000 PLACEMENT OPPONENT 63000 0");
    EXPECT_EQ(coordinator->SeatsHeld(), 1u);

    SignIn(7, "AUTH Ann SESSION-ANN 2.7.1 ios");
    EXPECT_EQ(transport.Take(7).front(), "MATCH_RESUME Bo%3A+the+Great 5 1010 PLACEMENT OPPONENT 63000 0");
    EXPECT_EQ(transport.Take(9), std::vector<std::string>{"OPPONENT_BACK"});

    // Ann's older client searches from the lobby: the match is lost as a disconnect, she queues.
    Line(7, "FIND_MATCH");
    EXPECT_TRUE(transport.Take(7).front().starts_with("GAME_RESULT False ")) << "to the leaver";
    EXPECT_TRUE(transport.Take(9).front().starts_with("GAME_RESULT True "));
    EXPECT_EQ(store.Records().back().result, "disconnect");
    EXPECT_EQ(coordinator->Queued(), 1u);
    EXPECT_EQ(coordinator->SeatsHeld(), 0u);

    // With the window at zero a closed connection loses at once, as before.
    options.reconnectWindow = 0s;
    transport = {};
    Start();
    coordinator->Closed(1, now);
    EXPECT_EQ(transport.Take(2).front().rfind("GAME_RESULT True ", 0), 0u);
    EXPECT_EQ(coordinator->SeatsHeld(), 0u);
}

} // namespace
} // namespace bfs
