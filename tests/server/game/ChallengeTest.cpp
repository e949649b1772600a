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

using Lines = std::vector<std::string>;

// Ann (connection 1) and Bo (2) list each other; Cy (3) is on Ann's list but does not list her; Di
// (4) lists Ann and Ann lists Di, but Di is not signed in unless a test signs her in; Ed (5) is a
// stranger. Connection N is account N.
class ChallengeTest : public testing::Test {
protected:
    ChallengeTest() {
        store.Add({1, "ann@example.test", "Ann", 2, 1000, false}, "S1");
        store.Add({2, "bo@example.test", "Bo: the Great", 5, 1010, false}, "S2");
        store.Add({3, "cy@example.test", "Cy", 1, 1020, false}, "S3");
        store.Add({4, "di@example.test", "Dí Ü", 1, 990, false}, "S4");
        store.Add({5, "ed@example.test", "Ed", 1, 1000, false}, "S5");
        for (const auto& [a, b] : {std::pair{1, 2}, {2, 1}, {1, 3}, {1, 4}, {4, 1}}) {
            store.AddFriend(a, b);
        }
        options.pingInterval = std::chrono::hours(1);
        coordinator.emplace(options, store, transport, [](std::string_view) {});
    }

    void Line(Id connection, std::string_view line) { coordinator->Received(connection, line, now); }
    void SignIn(Id connection) {
        const std::string emails[] = {"", "ann", "bo", "cy", "di", "ed"};
        coordinator->Opened(connection, now);
        Line(connection,
             "AUTH " + emails[connection] + "@example.test S" + std::to_string(connection) + " 2.7.1 ios");
        transport.Take(connection);
    }
    void Advance(GameTime by) {
        now += by;
        coordinator->Advance(now);
    }
    // Plays the running match of 1 and 2 to a give-up by `loser` after a shot each; returns 1's
    // last line, the result.
    std::string PlayOut(Id loser) {
        Line(1, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
        Line(2, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
        const auto ann = transport.Take(1);
        const Id first = !ann.empty() && ann.back() == "SHOOTING_STARTS YOU_FIRST" ? 1 : 2;
        Line(first, "SHOOT 9 9");
        Line(3 - first, "SHOOT 9 9");
        transport.Take(2);
        Line(loser, "GIVE_UP");
        const auto lines = transport.Take(1);
        transport.Take(2);
        return lines.empty() ? "" : lines.back();
    }

    test::MemoryPlayerStore store;
    RecordingTransport transport;
    GameCoordinator::Options options;
    GameTime now{50000};
    std::optional<GameCoordinator> coordinator;
};

TEST_F(ChallengeTest, AnAcceptedChallengeStartsAnOrdinaryMatchBetweenTheTwo) {
    SignIn(1);
    SignIn(2);
    Line(2, "FIND_MATCH"); // searching still counts as free to be asked
    Line(1, "CHALLENGE Bo%3A+the+Great");
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_SENT Bo%3A+the+Great 20"});
    EXPECT_EQ(transport.Take(2), Lines{"CHALLENGED Ann 20"});
    Advance(19s);
    Line(2, "ACCEPT_CHALLENGE Ann");
    EXPECT_EQ(transport.Take(1), Lines{"MATCH_FOUND Bo%3A+the+Great 5 1010"});
    EXPECT_EQ(transport.Take(2), Lines{"MATCH_FOUND Ann 2 1000"});
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    EXPECT_EQ(coordinator->Queued(), 0u);
    EXPECT_EQ(coordinator->ChallengesOpen(), 0u);
    EXPECT_EQ(PlayOut(2), "GAME_RESULT True 1000 1016 1010 994 give_up") << "points move as in any match";
    ASSERT_EQ(store.Records().size(), 1u);
}

TEST_F(ChallengeTest, TheChallengerIsToldWhyNoMatchCameInOneLine) {
    SignIn(1);
    SignIn(2);
    SignIn(3);
    // Declined.
    Line(1, "CHALLENGE Bo%3A+the+Great");
    Line(2, "DECLINE_CHALLENGE Ann");
    EXPECT_EQ(transport.Take(1).back(), "CHALLENGE_REFUSED Bo%3A+the+Great declined");
    // Timed out: open until the 20th second, then both sides hear of it.
    Advance(10s);
    Line(1, "CHALLENGE Bo%3A+the+Great");
    transport.Take(1);
    transport.Take(2);
    Advance(19999ms);
    EXPECT_TRUE(transport.Take(1).empty());
    Advance(1ms);
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_REFUSED Bo%3A+the+Great timeout"});
    EXPECT_EQ(transport.Take(2), Lines{"CHALLENGE_CLOSED Ann"});
    // An answer after that closes the friend's box and starts nothing.
    Line(2, "ACCEPT_CHALLENGE Ann");
    EXPECT_EQ(transport.Take(2), Lines{"CHALLENGE_CLOSED Ann"});
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    // Not a friend: Cy does not list Ann; Ed is on nobody's list; nobody by that name; Ann herself.
    Advance(10s);
    for (const char* name : {"Cy", "Ed", "Nobody"}) {
        Line(1, std::string("CHALLENGE ") + name);
        EXPECT_EQ(transport.Take(1), Lines{std::string("CHALLENGE_REFUSED ") + name + " not_friend"});
        Advance(10s);
    }
    EXPECT_TRUE(transport.Take(3).empty());
    // Offline: Di lists Ann back but is not signed in.
    Line(1, "CHALLENGE D%C3%AD+%C3%9C");
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_REFUSED D%C3%AD+%C3%9C offline"});
    // In a match: Bo plays Di.
    Advance(10s);
    SignIn(4);
    Line(2, "FIND_MATCH");
    Line(4, "FIND_MATCH");
    ASSERT_EQ(coordinator->MatchesRunning(), 1u);
    Line(1, "CHALLENGE Bo%3A+the+Great");
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_REFUSED Bo%3A+the+Great busy"});
    EXPECT_EQ(coordinator->ChallengesOpen(), 0u);
}

TEST_F(ChallengeTest, AChallengeEndsWhenEitherSideGoesOrIsPairedElsewhere) {
    SignIn(1);
    SignIn(2);
    SignIn(5);
    // The friend's connection closes: the challenger hears "offline".
    Line(1, "CHALLENGE Bo%3A+the+Great");
    transport.Take(1);
    coordinator->Closed(2, now);
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_REFUSED Bo%3A+the+Great offline"});
    // The challenger's connection closes: the friend's box closes.
    SignIn(2);
    Advance(10s);
    Line(1, "CHALLENGE Bo%3A+the+Great");
    transport.Take(2);
    coordinator->Closed(1, now);
    EXPECT_EQ(transport.Take(2), Lines{"CHALLENGE_CLOSED Ann"});
    // The friend, searching, is paired with someone else: "busy", and the challenge is gone.
    SignIn(1);
    Line(2, "FIND_MATCH");
    Line(1, "CHALLENGE Bo%3A+the+Great");
    transport.Take(1);
    transport.Take(2);
    Line(5, "FIND_MATCH");
    EXPECT_EQ(transport.Take(1), Lines{"CHALLENGE_REFUSED Bo%3A+the+Great busy"});
    EXPECT_EQ(transport.Take(2).front(), "CHALLENGE_CLOSED Ann");
    EXPECT_EQ(coordinator->ChallengesOpen(), 0u);
}

TEST_F(ChallengeTest, AFloodOfChallengesGetsOneOpenAndThenTheRateLimit) {
    SignIn(1);
    SignIn(2);
    SignIn(4);
    const int lookupsBefore = store.FriendLookups();
    Line(1, "CHALLENGE Bo%3A+the+Great");
    for (int i = 0; i < 20; ++i) {
        Line(1, i % 2 ? "CHALLENGE Bo%3A+the+Great" : "CHALLENGE D%C3%AD+%C3%9C");
    }
    auto lines = transport.Take(1);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "CHALLENGE_SENT Bo%3A+the+Great 20");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(" pending"); }),
              2);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(" too_often"); }),
              18);
    EXPECT_EQ(transport.Take(2).size(), 1u) << "the friend was asked once";
    EXPECT_TRUE(transport.Take(4).empty());
    EXPECT_LE(store.FriendLookups() - lookupsBefore, 2) << "refused lines cost no store look-up";
    // The friend can be asked by only one at a time: Di's challenge to Ann while Ann asks Bo.
    Line(4, "CHALLENGE Ann");
    EXPECT_EQ(transport.Take(4), Lines{"CHALLENGE_REFUSED Ann busy"});
    EXPECT_TRUE(transport.lines[1].empty());
    EXPECT_TRUE(transport.closed.empty()) << "the flood stayed under the line limit";
}

TEST_F(ChallengeTest, MalformedChallengeLinesAndOddNamesAreIgnoredOrRefused) {
    SignIn(1);
    SignIn(2);
    const std::string tooLong(65, 'a');
    for (const auto& line : std::vector<std::string>{
             "CHALLENGE", "CHALLENGE ", "CHALLENGE %00Bo", "CHALLENGE %FF%FE", "CHALLENGE Bo%0A",
             "CHALLENGE " + tooLong, "ACCEPT_CHALLENGE", "challenge Bo%3A+the+Great"}) {
        Line(1, line);
        EXPECT_TRUE(transport.Take(1).empty()) << line;
        EXPECT_TRUE(transport.Take(2).empty()) << line;
    }
    // Well formed but odd: names that are no friend's are refused as such, in the form they came.
    for (const auto& name :
         std::vector<std::string>{"Bo", "bo%3A+the+great", "Bo%3A+the+Great+", "%E2%80%AEtaerG"}) {
        Line(1, "CHALLENGE " + name);
        const auto lines = transport.Take(1);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_TRUE(lines[0].ends_with(" not_friend")) << name;
        Advance(10s);
    }
    // An answer to a challenge nobody made starts nothing.
    Line(2, "ACCEPT_CHALLENGE Ann");
    EXPECT_EQ(transport.Take(2), Lines{"CHALLENGE_CLOSED Ann"});
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    // In a match the challenge lines are ignored.
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    transport.Take(1);
    Line(1, "CHALLENGE Bo%3A+the+Great");
    EXPECT_TRUE(transport.Take(1).empty());
}

TEST_F(ChallengeTest, BothPlayersSearchingAgainWithinTheWindowMeetFirst) {
    SignIn(1);
    SignIn(2);
    SignIn(5);
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    transport.Take(1);
    PlayOut(2);
    // Play again: each client connects anew. Ed, a stranger with Ann's points, searches already.
    Line(5, "FIND_MATCH");
    Advance(3s);
    coordinator->Closed(1, now);
    SignIn(1);
    Line(1, "FIND_MATCH");
    Advance(5s);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u) << "Ann waits for Bo";
    coordinator->Closed(2, now);
    SignIn(2);
    Line(2, "FIND_MATCH");
    EXPECT_EQ(transport.Take(1), Lines{"MATCH_FOUND Bo%3A+the+Great 5 994"});
    EXPECT_EQ(coordinator->Queued(), 1u) << "Ed goes on searching";
}

TEST_F(ChallengeTest, WhenOnlyOneSearchesAgainTheSearchGoesOnAsUsualAfterTheWindow) {
    SignIn(1);
    SignIn(2);
    SignIn(5);
    Line(1, "FIND_MATCH");
    Line(2, "FIND_MATCH");
    transport.Take(1);
    PlayOut(2);
    Line(5, "FIND_MATCH");
    Line(1, "FIND_MATCH");
    Advance(14999ms);
    EXPECT_EQ(coordinator->MatchesRunning(), 0u);
    Advance(1ms);
    EXPECT_EQ(transport.Take(1), Lines{"MATCH_FOUND Ed 1 1000"});
    // Bo searching now, past the window, is an ordinary search.
    Line(2, "FIND_MATCH");
    EXPECT_EQ(coordinator->Queued(), 1u);
}

TEST_F(ChallengeTest, FriendsSearchingAtOnceArePairedWithEachOtherFirst) {
    // Ed (1000) and Di (1120) search, too far apart to meet yet; Ann (1030) comes: Ed, who waited
    // as long and is the closer, would take her, but Di is her friend and within the window.
    store.SetPoints(4, 1120);
    store.SetPoints(1, 1030);
    SignIn(1);
    SignIn(4);
    SignIn(5);
    Line(5, "FIND_MATCH");
    Line(4, "FIND_MATCH");
    ASSERT_EQ(coordinator->MatchesRunning(), 0u);
    Line(1, "FIND_MATCH");
    EXPECT_EQ(transport.Take(1), Lines{"MATCH_FOUND D%C3%AD+%C3%9C 1 1120"});
    EXPECT_EQ(coordinator->Queued(), 1u);
}

} // namespace
} // namespace bfs
