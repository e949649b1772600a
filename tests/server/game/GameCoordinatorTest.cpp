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

// Close just notes the id and reports nothing back, so a test that needs the network's report of a
// close calls the coordinator's Closed itself.
class RecordingTransport : public GameCoordinator::Transport {
public:
    void Send(Id connection, std::string_view line) override { lines[connection].emplace_back(line); }
    void Close(Id connection) override { closed.insert(connection); }
    // Lines sent to a connection since the last call.
    std::vector<std::string> Take(Id connection) {
        auto taken = std::move(lines[connection]);
        lines[connection].clear();
        return taken;
    }
    std::map<Id, std::vector<std::string>> lines;
    std::set<Id> closed;
};

class CountingSummoner : public GameCoordinator::BotSummoner {
public:
    // Claims success without bringing a bot, so the test can see whether a second one is asked for
    // and sign the bot in by hand.
    bool Summon() override {
        ++summoned;
        return true;
    }
    int summoned = 0;
};

class GameCoordinatorTest : public testing::Test {
protected:
    GameCoordinatorTest() {
        store.Add({1, "ann@example.test", "Ann", 2, 1000, false}, "SESSION-ANN");
        store.Add({2, "bo@example.test", "Bo: the Great", 5, 1010, false}, "SESSION-BO");
        store.Add({3, "bot1@bots.local", "Captain Byte", 7, 1200, true}, "SESSION-BOT");
        options.minimumVersion = "2.0";
        options.storeUrl = "https://store.example/get app";
        // Built here and not as a plain member, because the options and the accounts are filled in
        // first.
        coordinator.emplace(options, store, transport,
                            [this](std::string_view line) { log.emplace_back(line); });
    }

    void Line(Id connection, std::string_view line) { coordinator->Received(connection, line, now); }

    // Opens a connection and signs it in.
    void SignIn(Id connection, const std::string& auth) {
        coordinator->Opened(connection, now);
        Line(connection, auth);
    }

    // Ann on 1 and Bo on 2, both searching, matched.
    void Match() {
        // Ann searches first and gets seat 0, Bo seat 1; with 10 points between them they pair at
        // once. A failed ASSERT here returns from this helper alone, and the calling test goes on.
        SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
        SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 android");
        Line(1, "FIND_MATCH");
        Line(2, "FIND_MATCH");
        ASSERT_EQ(coordinator->MatchesRunning(), 1u);
    }

    // Both fleets placed and one shot fired by each, so that the match counts.
    void OneShotEach() {
        Line(1, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
        Line(2, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
        const auto ann = transport.Take(1);
        const Id first = !ann.empty() && ann.back() == "SHOOTING_STARTS YOU_FIRST" ? 1 : 2;
        Line(first, "SHOOT 9 9");
        Line(3 - first, "SHOOT 9 9");
        transport.Take(1);
        transport.Take(2);
    }

    bool Logged(std::string_view text) const {
        for (const auto& line : log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::MemoryPlayerStore store;
    RecordingTransport transport;
    GameCoordinator::Options options;
    std::vector<std::string> log;
    GameTime now{50000};
    // Declared last so that it is destroyed first, while the store, transport and log it was given
    // still exist.
    std::optional<GameCoordinator> coordinator;
};

TEST_F(GameCoordinatorTest, RefusesSessionsItDoesNotKnowOrThatBelongToSomeoneElse) {
    struct Case {
        const char* auth;
        bool accepted;
    } cases[] = {
        {"AUTH ann@example.test SESSION-ANN 2.7.1 ios", true},
        {"AUTH ANN@Example.TEST SESSION-ANN 2.7.1 ios", true}, // e-mail addresses in any case
        {"AUTH Ann SESSION-ANN 2.7.1 ios", true},              // the user name after a sign-in by name
        {"AUTH aNN SESSION-ANN 2.7.1 ios", true},              // typed in another case, as the service allows
        {"AUTH Bo: the Great SESSION-BO 2.7.1 ios", true},     // a user name with spaces
        {"AUTH bo@example.test SESSION-ANN 2.7.1 ios", false}, // Ann's session for Bo
        {"AUTH ann@example.test SESSION-NONE 2.7.1 ios", false},
        {"AUTH ann@example.test  2.7.1 ios", false},
        {"AUTH ann@example.test", false},
    };
    Id connection = 10;
    for (const auto& c : cases) {
        SignIn(++connection, c.auth);
        const auto lines = transport.Take(connection);
        if (c.accepted) {
            EXPECT_TRUE(lines.empty()) << c.auth;
            EXPECT_FALSE(transport.closed.count(connection)) << c.auth;
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"SESSION_EXPIRED"}) << c.auth;
            EXPECT_TRUE(transport.closed.count(connection)) << c.auth;
        }
    }
    for (const auto& line : log) {
        EXPECT_EQ(line.find("SESSION-"), std::string::npos) << line;
    }
}

TEST_F(GameCoordinatorTest, AsksOldClientsToUpgradeAndClosesSilentOrRudeConnections) {
    SignIn(1, "AUTH ann@example.test SESSION-ANN 1.9.9 ios");
    EXPECT_EQ(transport.Take(1),
              std::vector<std::string>{"UPGRADE_NEEDED https%3A%2F%2Fstore.example%2Fget+app"});
    EXPECT_TRUE(transport.closed.count(1));

    SignIn(2, "FIND_MATCH");
    EXPECT_TRUE(transport.closed.count(2));

    coordinator->Opened(3, now);
    // The limit is inclusive: 1 ms before it the connection stays open, at the exact moment it is
    // closed.
    coordinator->Advance(now + options.authTimeout - 1ms);
    EXPECT_FALSE(transport.closed.count(3));
    coordinator->Advance(now + options.authTimeout);
    EXPECT_TRUE(transport.closed.count(3));
}

TEST_F(GameCoordinatorTest, PairsSearchersAndTellsEachTheOthersEncodedNameAvatarAndPoints) {
    Match();
    EXPECT_EQ(transport.Take(1), std::vector<std::string>{"MATCH_FOUND Bo%3A+the+Great 5 1010"});
    EXPECT_EQ(transport.Take(2), std::vector<std::string>{"MATCH_FOUND Ann 2 1000"});
}

TEST_F(GameCoordinatorTest, CancelledSearchesAndClosedConnectionsLeaveTheQueue) {
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 ios");
    Line(1, "FIND_MATCH");
    Line(1, "CANCEL_MATCHMAKING");
    Line(2, "FIND_MATCH");
    // Had Ann's search survived the cancel, the two would have been paired and the queue would be
    // empty, so a count of 1 proves that she left.
    EXPECT_EQ(coordinator->Queued(), 1u);
    coordinator->Closed(2, now);
    EXPECT_EQ(coordinator->Queued(), 0u);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
}

TEST_F(GameCoordinatorTest, RelaysChatAndRingsWithinTheirLimits) {
    Match();
    transport.Take(1);
    transport.Take(2);
    Line(2, "CHAT Hello+there+%C3%A9%F0%9F%9A%A2");
    EXPECT_EQ(transport.Take(1),
              std::vector<std::string>{"CHAT Bo%3A+the+Great:Hello+there+%C3%A9%F0%9F%9A%A2"});
    Line(1, "CHAT a%20b");                    // a lower-case or needless escape is sent in the one form
    Line(1, "CHAT %FF%FE");                   // not UTF-8
    Line(1, "CHAT");                          // nothing to say
    Line(1, "CHAT " + std::string(301, 'x')); // too long
    Line(1, "RING");
    Line(1, "RING");
    Line(1, "RING"); // over the ring limit
    EXPECT_EQ(transport.Take(2), (std::vector<std::string>{"CHAT Ann:a+b", "RING", "RING"}));

    for (int i = 0; i < 10; ++i) {
        Line(1, "CHAT spam");
    }
    // Of Ann's earlier chats only the relayed a+b used up allowance; the three refused ones cost
    // nothing, and Bo's chat counts for Bo. That leaves chatBurst - 1 of the ten.
    EXPECT_EQ(transport.Take(2).size(), static_cast<std::size_t>(options.chatBurst - 1));
    now += options.chatInterval;
    Line(1, "CHAT later");
    EXPECT_EQ(transport.Take(2), std::vector<std::string>{"CHAT Ann:later"});
}

// Chat holding control text is not passed on; direction overrides are taken out of what is.
TEST_F(GameCoordinatorTest, ChatWithControlCharactersIsRefusedAndDirectionOverridesAreStripped) {
    Match();
    transport.Take(2);
    struct Case {
        const char* sent;    // encoded, as on the line
        const char* relayed; // what Bo gets, or nullptr for nothing
    } cases[] = {
        {"a%09b", "CHAT Ann:a%09b"},                             // a tab is text
        {"a%00b", nullptr},                                      // NUL
        {"line%0Abreak", nullptr},                               // LF
        {"%1B%5B2J", nullptr},                                   // ESC [ 2 J
        {"%7F", nullptr},                                        // DEL
        {"%C2%9B2J", nullptr},                                   // the one-character CSI (U+009B)
        {"abc%E2%80%AEfed", "CHAT Ann:abcfed"},                  // U+202E taken out
        {"%E2%81%A6x%E2%81%A9", "CHAT Ann:x"},                   // an isolate and its end
        {"%E2%80%AE", nullptr},                                  // nothing left
        {"caf%C3%A9+%E2%9A%93", "CHAT Ann:caf%C3%A9+%E2%9A%93"}, // other text unchanged
    };
    for (const auto& c : cases) {
        now += options.chatInterval; // within the rate limit
        Line(1, std::string("CHAT ") + c.sent);
        const auto relayed = transport.Take(2);
        if (c.relayed != nullptr) {
            EXPECT_EQ(relayed, std::vector<std::string>{c.relayed}) << c.sent;
        } else {
            EXPECT_TRUE(relayed.empty()) << c.sent;
        }
    }
}

TEST_F(GameCoordinatorTest, TheResultMovesPointsStoresTheMatchAndTellsBothPlayers) {
    Match();
    OneShotEach();
    Line(1, "GIVE_UP");
    EXPECT_EQ(transport.Take(1).back(), "GAME_RESULT False 1000 984 1010 1026 give_up");
    EXPECT_EQ(transport.Take(2).back(), "GAME_RESULT True 1010 1026 1000 984 give_up");
    EXPECT_EQ(store.PointsOf(1), 984);
    EXPECT_EQ(store.PointsOf(2), 1026);
    const auto records = store.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "give_up");
    EXPECT_EQ(records[0].winner, 1);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);

    // A second match on the same connections starts from the new points; a store that fails
    // leaves them, and the result says so.
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    store.FailNextRecord();
    transport.Take(1);
    transport.Take(2);
    coordinator->Closed(2, now);
    EXPECT_EQ(transport.Take(1).back(), "GAME_RESULT True 984 984 1026 1026 disconnect");
    EXPECT_TRUE(Logged("could not be stored"));
}

// With a slow store: nobody hears the result before the store has answered, the match (over) still
// counts as running so that a drain waits for it, and its lines are ignored meanwhile; a player who
// searches again gives up hearing that result.
TEST_F(GameCoordinatorTest, GameResultWaitsForTheStoresAnswer) {
    Match();
    OneShotEach();
    store.HoldAnswers();
    Line(1, "GIVE_UP");
    EXPECT_EQ(store.Records().size(), 1u);
    EXPECT_TRUE(transport.Take(1).empty());
    EXPECT_TRUE(transport.Take(2).empty());
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    Line(2, "SHOOT 5 5");
    Line(2, "CHAT hello");
    Line(1, "GIVE_UP");
    EXPECT_TRUE(transport.Take(1).empty());
    store.AnswerHeld();
    EXPECT_EQ(transport.Take(1), std::vector<std::string>{"GAME_RESULT False 1000 984 1010 1026 give_up"});
    EXPECT_EQ(transport.Take(2), std::vector<std::string>{"GAME_RESULT True 1010 1026 1000 984 give_up"});
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);

    // A failed write, answered late, says nobody's points moved; Ann searching meanwhile hears none.
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    transport.Take(1);
    transport.Take(2);
    store.HoldAnswers();
    store.FailNextRecord();
    Line(2, "GIVE_UP");
    Line(1, "FIND_MATCH");
    EXPECT_EQ(coordinator->Queued(), 1u);
    store.AnswerHeld();
    EXPECT_EQ(transport.Take(2), std::vector<std::string>{"GAME_RESULT False 1026 1026 984 984 give_up"});
    EXPECT_TRUE(transport.Take(1).empty());
    EXPECT_TRUE(Logged("could not be stored"));
}

// With a slow store, lines sent after AUTH wait for the sign-in and then follow it in order; a
// connection gone before its answer, or an answer after the coordinator is gone, changes nothing.
TEST_F(GameCoordinatorTest, LinesAfterAuthWaitForTheSessionLookup) {
    store.HoldAnswers();
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    Line(1, "FIND_MATCH");
    SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 android");
    Line(2, "FIND_MATCH");
    SignIn(3, "AUTH ann@example.test SESSION-NONE 2.7.1 ios");
    Line(3, "FIND_MATCH");
    SignIn(4, "AUTH bot1@bots.local SESSION-BOT 2.7.1 bot");
    coordinator->Closed(4, now);
    EXPECT_EQ(coordinator->Queued(), 0u);
    EXPECT_EQ(store.AnswersHeld(), 4u);
    store.AnswerHeld();
    EXPECT_EQ(coordinator->MatchesRunning(), 1u) << "both searches followed their sign-ins";
    EXPECT_EQ(transport.Take(3), std::vector<std::string>{"SESSION_EXPIRED"});
    EXPECT_TRUE(transport.closed.count(3));
    EXPECT_TRUE(transport.Take(4).empty());
    EXPECT_EQ(coordinator->Connections(), 3u);

    OneShotEach();
    store.HoldAnswers();
    Line(1, "GIVE_UP");
    coordinator.reset();
    store.AnswerHeld();
    EXPECT_TRUE(transport.Take(1).empty());
}

// A match given up before both had fired a shot of their own is recorded but moves no points: one
// person with two accounts gains nothing by giving up at once. Leaving still loses.
TEST_F(GameCoordinatorTest, AMatchEndedBeforeBothPlayersShotMovesNoPoints) {
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 android");
    struct Case {
        const char* what;
        bool bothPlace;
        int shots; // fired before the end, by whoever is on turn
    } cases[] = {
        {"given up at once", false, 0}, {"given up after placing", true, 0}, {"after one shot", true, 1}};
    for (const auto& c : cases) {
        Line(1, "FIND_MATCH");
        Line(2, "FIND_MATCH");
        ASSERT_EQ(coordinator->MatchesRunning(), 1u) << c.what;
        Id onTurn = 0;
        if (c.bothPlace) {
            Line(1, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
            Line(2, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
            onTurn = transport.Take(1).back() == "SHOOTING_STARTS YOU_FIRST" ? 1 : 2;
        }
        for (int shot = 0; shot < c.shots; ++shot, onTurn = 3 - onTurn) {
            Line(onTurn, "SHOOT 9 " + std::to_string(9 - shot));
        }
        // The one who has not shot gives up.
        Line(onTurn == 0 ? 1 : onTurn, "GIVE_UP");
        transport.Take(2);
        EXPECT_EQ(store.PointsOf(1), 1000) << c.what;
        EXPECT_EQ(store.PointsOf(2), 1010) << c.what;
        EXPECT_EQ(store.Records().back().result, "give_up") << c.what;
    }
    // Leaving during placement is a defeat: the one who stayed wins the points.
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    transport.Take(1);
    coordinator->Closed(2, now);
    const auto result = transport.Take(1).back();
    EXPECT_TRUE(result.starts_with("GAME_RESULT True 1000 10")) << result;
    EXPECT_TRUE(result.ends_with(" disconnect")) << result;
    EXPECT_GT(store.PointsOf(1), 1000);
    EXPECT_LT(store.PointsOf(2), 1010);
    EXPECT_EQ(store.Records().back().result, "disconnect");
    EXPECT_EQ(store.Records().size(), 4u);
}

// The same two accounts again and again: the first three matches of a day move the full change,
// each later one half of what it would have, until nothing moves.
TEST_F(GameCoordinatorTest, PointsBetweenTheSameTwoAccountsFallOffAfterThreeMatchesADay) {
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    SignIn(2, "AUTH bo@example.test SESSION-BO 2.7.1 android");
    std::vector<int> gains;
    int before = store.PointsOf(1);
    for (int match = 0; match < 8; ++match) {
        Line(1, "FIND_MATCH");
        Line(2, "FIND_MATCH");
        ASSERT_EQ(coordinator->MatchesRunning(), 1u) << match;
        OneShotEach();
        Line(2, "GIVE_UP");
        gains.push_back(store.PointsOf(1) - before);
        before = store.PointsOf(1);
    }
    // Full changes of 16, 15 and 14 as the gap grows, then 12 halved, 12 quartered, 12 / 8 ...
    EXPECT_EQ(gains, (std::vector<int>{16, 15, 14, 6, 3, 1, 0, 0}));
    EXPECT_EQ(store.PointsOf(2), 1010 - (16 + 15 + 14 + 6 + 3 + 1));
}

TEST_F(GameCoordinatorTest, PlaysAMatchThroughItsLinesAndIgnoresMalformedShots) {
    Match();
    Line(1, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    // An unreadable fleet does not stall the match: a random legal one takes its place, so
    // shooting starts with this line.
    Line(2, "PLACE_SHIPS nonsense");
    const auto ann = transport.Take(1);
    const auto bo = transport.Take(2);
    ASSERT_EQ(ann.size(), 3u);
    EXPECT_EQ(ann[1], "SHIPS_PLACED 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    ASSERT_EQ(bo.size(), 3u);
    const Id first = ann[2] == "SHOOTING_STARTS YOU_FIRST" ? 1 : 2;
    const Id second = 3 - first;
    for (const char* bad :
         {"SHOOT", "SHOOT 1", "SHOOT a b", "SHOOT 1 2 3", "SHOOT 99999999999 0", "SHOOT 10 0"}) {
        Line(first, bad);
    }
    // None of these lines gets an answer or costs the turn, so the valid shot below is still
    // accepted. SHOOT 10 0 reads as two integers, but the last column is 9.
    EXPECT_TRUE(transport.Take(first).empty());
    Line(second, "SHOOT 0 0");
    EXPECT_TRUE(transport.Take(second).empty());
    Line(first, "SHOOT +1 2"); // received integers may carry a sign
    ASSERT_EQ(transport.Take(first).size(), 1u);
    EXPECT_EQ(transport.Take(second).at(0).rfind("OPPONENT_SHOT_RESULT ", 0), 0u);
    EXPECT_TRUE(Logged("SHOOT 10 0 ignored off the board"));
    EXPECT_TRUE(Logged("SHOOT 0 0 ignored out of turn"));
}

// The turn's time limit runs from the moment the turn began: placing both fleets early brings it
// forward from the placement limit, a shot moves it later, and a match that ended leaves no limit
// behind.
TEST_F(GameCoordinatorTest, ATurnTimesOutAtItsOwnLimitAfterEveryMove) {
    const auto perShot = std::chrono::seconds(options.match.timers.maxSecondsPerShoot) + options.match.grace;
    // Each call takes the connection's lines away, so it reports whether a shot was made since the
    // previous call, not since the match began.
    const auto shotBy = [&](Id connection) {
        const auto lines = transport.Take(connection);
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.starts_with("MY_SHOT_RESULT "); });
    };
    Match();
    Line(1, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    Line(2, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    const Id first = transport.Take(1).back() == "SHOOTING_STARTS YOU_FIRST" ? 1 : 2;
    const Id second = 3 - first;
    transport.Take(second);
    coordinator->Advance(now + perShot - 1ms);
    EXPECT_FALSE(shotBy(first));
    // Advance gets its own time and leaves now alone. The server's shot ends this turn, so the
    // other player's turn begins at now + perShot.
    coordinator->Advance(now + perShot);
    EXPECT_TRUE(shotBy(first)) << "the server shoots for a player whose turn ran out";

    // Ten seconds into the second player's turn. The shot that follows hands the turn back, so the
    // first player's new limit counts from this moment.
    now += perShot + 10s;
    Line(second, "SHOOT 9 9");
    ASSERT_TRUE(shotBy(second));
    coordinator->Advance(now + perShot - 1ms);
    EXPECT_FALSE(shotBy(first));
    coordinator->Advance(now + perShot);
    EXPECT_TRUE(shotBy(first));

    Line(first, "GIVE_UP");
    coordinator->Advance(now + 10 * perShot);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    EXPECT_EQ(store.Records().size(), 1u);
}

TEST_F(GameCoordinatorTest, SummonsABotForAPersonWhoWaitedAndPingsEveryConnection) {
    CountingSummoner summoner;
    coordinator->SetBotSummoner(&summoner);
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    Line(1, "FIND_MATCH");
    coordinator->Advance(now + options.queue.botDelay - 1ms);
    EXPECT_EQ(summoner.summoned, 0);
    now += options.queue.botDelay;
    coordinator->Advance(now);
    coordinator->Advance(now + 1ms);
    EXPECT_EQ(summoner.summoned, 1); // one is on its way: no second

    SignIn(3, "AUTH bot1@bots.local SESSION-BOT 2.7.1 ios");
    Line(3, "FIND_MATCH");
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    EXPECT_EQ(transport.Take(1), std::vector<std::string>{"MATCH_FOUND Captain+Byte 7 1200"});

    // Each connection is pinged an interval after it opened.
    coordinator->Advance(GameTime{50000} + options.pingInterval);
    EXPECT_EQ(transport.Take(1), std::vector<std::string>{"PING"});
    EXPECT_NE(transport.Take(3).back(), "PING");
    coordinator->Advance(now + options.pingInterval);
    EXPECT_EQ(transport.Take(3).back(), "PING");
}

TEST_F(GameCoordinatorTest, PingsOfABurstOfConnectionsAreSpreadOverTheInterval) {
    options.authTimeout = 1h;
    coordinator.emplace(options, store, transport, [](std::string_view) {});
    constexpr Id Count = 1000;
    constexpr auto Tick = 50ms;
    for (Id id = 1; id <= Count; ++id) {
        coordinator->Opened(id, now);
    }
    const auto start = now;
    // The tick's share: 1,000 connections x 50 ms / 15 s, rounded up.
    constexpr std::size_t Share = 4;
    std::size_t mostInOneTick = 0;
    std::map<Id, std::vector<GameTime>> pinged;
    for (; now <= start + 4 * options.pingInterval; now += Tick) {
        coordinator->Advance(now);
        std::size_t thisTick = 0;
        for (Id id = 1; id <= Count; ++id) {
            for (const auto& line : transport.Take(id)) {
                ASSERT_EQ(line, "PING");
                pinged[id].push_back(now - start);
                ++thisTick;
            }
        }
        mostInOneTick = std::max(mostInOneTick, thisTick);
    }
    EXPECT_LE(mostInOneTick, Share);
    GameTime longestGap{0};
    for (Id id = 1; id <= Count; ++id) {
        const auto& times = pinged[id];
        ASSERT_GE(times.size(), 3u) << "connection " << id;
        EXPECT_LE(times.front(), 2 * options.pingInterval) << "connection " << id;
        for (std::size_t i = 1; i < times.size(); ++i) {
            longestGap = std::max(longestGap, times[i] - times[i - 1]);
        }
    }
    // Once spread, each connection keeps its pace.
    EXPECT_LE(longestGap, options.pingInterval + 2 * Tick);
}

TEST_F(GameCoordinatorTest, ANewSignInOfTheSameAccountReplacesTheOlderConnection) {
    Match();
    transport.Take(2);
    SignIn(3, "AUTH Ann SESSION-ANN 2.7.1 ios");
    EXPECT_TRUE(transport.closed.count(1));
    // Replaced mid-match: the older connection's match is lost as a disconnect.
    const auto result = transport.Take(2);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].starts_with("GAME_RESULT True 1010 10")) << result[0];
    EXPECT_TRUE(result[0].ends_with(" disconnect")) << result[0];
    EXPECT_GT(store.PointsOf(2), 1010);
    EXPECT_EQ(store.Records().at(0).result, "disconnect");
    coordinator->Closed(1, now); // the network's report of the close comes later and changes nothing
    EXPECT_EQ(coordinator->Connections(), 2u);
    Line(3, "FIND_MATCH");
    EXPECT_EQ(coordinator->Queued(), 1u);
}

// Sign-ins, replacements and closes in turn: each sign-in replaces exactly the connection the
// account holds at that moment, a late report of a replaced connection's close changes nothing,
// and the AUTH time limit closes only the connection that never signed in.
TEST_F(GameCoordinatorTest, EachSignInReplacesOnlyTheConnectionTheAccountHoldsNow) {
    const auto ann = "AUTH Ann SESSION-ANN 2.7.1 ios";
    SignIn(1, ann);
    SignIn(2, ann);
    EXPECT_EQ(transport.closed, (std::set<Id>{1}));
    coordinator->Closed(1, now);
    SignIn(3, ann);
    EXPECT_EQ(transport.closed, (std::set<Id>{1, 2}));
    coordinator->Closed(2, now);
    coordinator->Closed(3, now); // Ann leaves
    coordinator->Opened(6, now);
    SignIn(4, "AUTH Bo: the Great SESSION-BO 2.7.1 ios");
    // Ann's connection 3 has been reported closed, so this sign-in finds nothing to replace and
    // the closed set stays as it was.
    SignIn(5, ann);
    EXPECT_EQ(transport.closed, (std::set<Id>{1, 2}));
    EXPECT_EQ(coordinator->Connections(), 3u);
    coordinator->Advance(now + options.authTimeout);
    EXPECT_EQ(transport.closed, (std::set<Id>{1, 2, 6}));
}

TEST_F(GameCoordinatorTest, ClosesAConnectionThatFloodsLines) {
    SignIn(1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios");
    // The lines share one moment, so no allowance comes back between them.
    for (int i = 0; i < options.lineBurst + 5; ++i) {
        Line(1, "NONSENSE");
    }
    EXPECT_TRUE(transport.closed.count(1));
    EXPECT_TRUE(Logged("too many lines"));
}

} // namespace
} // namespace bfs

namespace bfs {
namespace {

// A clean stop: the match under way goes on, while the queued player and any later search are
// closed without a match.
TEST_F(GameCoordinatorTest, DrainingKeepsRunningMatchesAndClosesSearches) {
    Match();
    store.Add({4, "cy@example.test", "Cy", 1, 1000, false}, "SESSION-CY");
    SignIn(3, "AUTH cy@example.test SESSION-CY 2.7.1 ios");
    SignIn(4, "AUTH bot1@bots.local SESSION-BOT 2.7.1 bot");
    Line(3, "FIND_MATCH");
    coordinator->Drain();
    EXPECT_TRUE(transport.closed.count(3)) << "the queued player is let go";
    EXPECT_EQ(coordinator->Queued(), 0u);
    Line(4, "FIND_MATCH");
    EXPECT_TRUE(transport.closed.count(4)) << "a new search is refused";
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    EXPECT_FALSE(transport.closed.count(1) || transport.closed.count(2));
    Line(1, "GIVE_UP");
    EXPECT_EQ(coordinator->MatchesRunning(), 0u) << "the running match ends as ever";
}

} // namespace
} // namespace bfs
