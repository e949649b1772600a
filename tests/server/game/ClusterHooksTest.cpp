// The coordinator's side of a cluster: who is offered when, remote seats in a match judged here,
// and players relayed to a match judged elsewhere.
#include "server/game/GameCoordinator.h"

#include "server/matchsupport/MemoryPlayerStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using Id = GameCoordinator::ConnectionId;

class Wire : public GameCoordinator::Transport {
public:
    void Send(Id connection, std::string_view line) override { lines[connection].emplace_back(line); }
    // A close goes into the same list as the lines, so a test can see that it came last.
    void Close(Id connection) override { lines[connection].emplace_back("(closed)"); }
    std::map<Id, std::vector<std::string>> lines;
};

// What the coordinator tells the cluster, as one text per call.
class Bus : public GameCoordinator::Cluster {
public:
    // The last number is the time the search began, in milliseconds, not the time of the offer.
    void Offer(Id searcher, const PlayerAccount& account, GameTime since) override {
        calls.push_back("offer " + std::to_string(searcher) + " " + account.username + " since " +
                        std::to_string(since.count()));
    }
    void Withdraw(Id searcher) override { calls.push_back("withdraw " + std::to_string(searcher)); }
    void Forward(Id player, std::string_view line) override {
        calls.push_back("forward " + std::to_string(player) + " " + std::string(line));
    }
    void Gone(Id player) override { calls.push_back("gone " + std::to_string(player)); }
    // The seat's id is dropped: lines, closes and ends of all remote seats share one list in the
    // order they happened, which is enough while a test has a single remote player.
    void SendRemote(Id, std::string_view line) override { remote.emplace_back(line); }
    void CloseRemote(Id) override { remote.emplace_back("(closed)"); }
    void EndRemote(Id, int points) override { remote.push_back("(ended at " + std::to_string(points) + ")"); }
    // Kept apart from `calls`, because the fixture's own sign-ins cause seeks and the tests expect
    // `calls` to start empty.
    void Seek(Id player, const PlayerAccount&) override { seeks.push_back(player); }
    void Advance(GameTime) override {}
    std::vector<std::string> calls;
    std::vector<Id> seeks;
    std::vector<std::string> remote; // lines for remote seats
};

// Ann is connection 1 and Bo connection 2, both signed in here at time 0, while Cy exists only as
// an account in the store. There is no clock: each test passes the time it wants with the call.
class ClusterHooks : public testing::Test {
protected:
    ClusterHooks() {
        store.Add({1, "ann@example.test", "Ann", 2, 1000, false}, "SESSION-ANN");
        store.Add({2, "bo@example.test", "Bo", 5, 1010, false}, "SESSION-BO");
        // Signed in on another instance of the same store.
        store.Add({9, "cy@example.test", "Cy", 1, 1000, false}, "SESSION-CY");
        options.offerDelay = 200ms;
        // With a window set, a player whose connection closes in mid-match keeps the seat for a
        // while instead of losing at once.
        options.reconnectWindow = 30s;
        coordinator.emplace(options, store, wire, nullptr);
        // Comes before the sign-ins, since each of them asks the cluster for a held seat and the
        // bus has to be there to record it.
        coordinator->SetCluster(&bus);
        for (const auto& [id, auth] :
             std::vector<std::pair<Id, std::string>>{{1, "AUTH ann@example.test SESSION-ANN 2.7.1 ios"},
                                                     {2, "AUTH bo@example.test SESSION-BO 2.7.1 ios"}}) {
            coordinator->Opened(id, 0ms);
            coordinator->Received(id, auth, 0ms);
        }
    }

    test::MemoryPlayerStore store;
    GameCoordinator::Options options;
    Wire wire;
    Bus bus;
    // Declared last and so destroyed first, while the store, the wire and the bus it was given
    // still exist.
    std::optional<GameCoordinator> coordinator;
};

TEST_F(ClusterHooks, ASearcherIsOfferedAfterTheDelayAndWithdrawnWhenPairedHere) {
    coordinator->Received(1, "FIND_MATCH", 1000ms);
    // Ann has waited 150 ms of the 200 ms delay; at 1200 the delay is reached exactly and the
    // offer goes out.
    coordinator->Advance(1150ms);
    EXPECT_TRUE(bus.calls.empty()) << "paired here first";
    coordinator->Advance(1200ms);
    EXPECT_EQ(bus.calls, std::vector<std::string>{"offer 1 Ann since 1000"});
    // Bo's search pairs with Ann on this server, so her offer has to be taken back before another
    // instance acts on it.
    coordinator->Received(2, "FIND_MATCH", 1300ms);
    EXPECT_EQ(coordinator->MatchesRunning(), 1u);
    EXPECT_EQ(bus.calls.back(), "withdraw 1");
    coordinator->Advance(1600ms);
    EXPECT_EQ(bus.calls.size(), 2u) << "Bo is in a match, never offered";
}

TEST_F(ClusterHooks, AReservedSearcherGoesBackWithItsWaitAndOnlyOnceReservedStarts) {
    coordinator->Received(1, "FIND_MATCH", 1000ms);
    coordinator->Advance(1200ms);
    // Reserving takes the searcher out of the queue, so that no local pairing can claim her while
    // the cluster arranges its match.
    ASSERT_TRUE(coordinator->Reserve(1));
    EXPECT_FALSE(coordinator->Reserve(1)) << "held for one match only";
    EXPECT_EQ(coordinator->Queued(), 0u);
    // Going back costs no waiting time: the offer is renewed at once, without a second delay, and
    // still carries 1000 as the start of the search.
    coordinator->Unreserve(1, 2000ms);
    EXPECT_EQ(bus.calls.back(), "offer 1 Ann since 1000");
    EXPECT_EQ(coordinator->Queued(), 1u);
    const auto remote = coordinator->AdoptRemote({9, "cy@example.test", "Cy", 1, 1000, false}, 2000ms);
    EXPECT_FALSE(coordinator->StartReserved(1, remote, 2000ms)) << "Ann is searching again, not reserved";
    // A draining server starts no match the cluster decided, and sends the searcher off as Drain does.
    ASSERT_TRUE(coordinator->Reserve(1));
    coordinator->Drain();
    EXPECT_FALSE(coordinator->StartReserved(1, remote, 2100ms));
    // After Drain, giving up the reservation closes the connection instead of queueing the
    // searcher again.
    coordinator->Unreserve(1, 2100ms);
    EXPECT_EQ(wire.lines[1].back(), "(closed)");
    EXPECT_EQ(coordinator->Queued(), 0u);
}

TEST_F(ClusterHooks, ARemoteSeatPlaysAMatchJudgedHereThroughTheCluster) {
    coordinator->Received(1, "FIND_MATCH", 0ms);
    ASSERT_TRUE(coordinator->Reserve(1));
    const auto cy = coordinator->AdoptRemote({9, "cy@example.test", "Cy", 1, 1000, false}, 0ms);
    // Remote seats have ids from RemoteSeatBase upwards, which sets them apart from the small
    // connection ids used here.
    EXPECT_GE(cy, GameCoordinator::RemoteSeatBase);
    ASSERT_TRUE(coordinator->StartReserved(1, cy, 0ms));
    EXPECT_EQ(wire.lines[1].back(), "MATCH_FOUND Cy 1 1000");
    EXPECT_EQ(bus.remote.back(), "MATCH_FOUND Ann 2 1000");
    // A remote player's lines come in through Received under the seat's id, just like those of a
    // local connection; only the answers take another way out, through the bus.
    coordinator->Received(cy, "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True", 10ms);
    EXPECT_EQ(bus.remote.back(), "SHIPS_PLACED 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    coordinator->Received(cy, "GIVE_UP", 20ms);
    // Makes sure the index two from the end, used next, exists.
    ASSERT_GE(bus.remote.size(), 2u);
    // Cy gives up during placement, before anyone has fired, so the result moves no points and
    // 1000 stays 1000.
    EXPECT_TRUE(bus.remote[bus.remote.size() - 2].starts_with("GAME_RESULT False 1000 1000"));
    EXPECT_EQ(bus.remote.back(), "(ended at 1000)")
        << "back in its own lobby, at the points the result shows";
    EXPECT_EQ(coordinator->Connections(), 2u) << "the remote seat is gone with its match";
    coordinator->Advance(60s);
    EXPECT_EQ(std::count(bus.remote.begin(), bus.remote.end(), "PING"), 0) << "its own instance pings it";
}

TEST_F(ClusterHooks, ARelayedPlayersLinesGoToTheHostAndItsCloseIsTold) {
    coordinator->Received(1, "FIND_MATCH", 0ms);
    ASSERT_TRUE(coordinator->Reserve(1));
    // From here on the match is judged elsewhere: Deliver passes the host's lines down to the
    // player, and the player's own lines are forwarded as they came, without being judged here.
    coordinator->BeginRelay(1);
    EXPECT_EQ(coordinator->SeatsRelayed(), 1u);
    coordinator->Deliver(1, "MATCH_FOUND Cy 1 1000");
    EXPECT_EQ(wire.lines[1].back(), "MATCH_FOUND Cy 1 1000");
    coordinator->Received(1, "SHOOT 3 4", 10ms);
    EXPECT_EQ(bus.calls.back(), "forward 1 SHOOT 3 4");
    // The host cannot see this connection, so the close has to be reported to it through Gone.
    coordinator->Closed(1, 20ms);
    EXPECT_EQ(bus.calls.back(), "gone 1");
    EXPECT_EQ(coordinator->SeatsRelayed(), 0u);
}

} // namespace
} // namespace bfs

namespace bfs {
namespace {

TEST_F(ClusterHooks, ASignInAsksTheClusterForAHeldSeatAndAResumeWaitsForTheAnswer) {
    EXPECT_EQ(bus.seeks, (std::vector<Id>{1, 2}));
    coordinator->Received(1, "RESUME_MATCH", 10ms);
    EXPECT_TRUE(wire.lines[1].empty()) << "not before the cluster answered";
    // The answer that no seat is held releases the waiting RESUME_MATCH, which only now gets its
    // reply.
    coordinator->SeekAnswered(1);
    EXPECT_EQ(wire.lines[1], std::vector<std::string>{"NO_MATCH_HELD"});
    EXPECT_FALSE(coordinator->TakeSeeker(1)) << "answered already";
    // Bo searches before any answer: a seat held elsewhere stays there.
    coordinator->Received(2, "FIND_MATCH", 20ms);
    // Searching ends the wait for an answer, so a late one cannot pull Bo out of the queue.
    EXPECT_FALSE(coordinator->TakeSeeker(2));
    EXPECT_EQ(coordinator->Queued(), 1u);
}

TEST_F(ClusterHooks, ASeatHeldHereIsTakenBackByARemoteSeatOfTheSameAccount) {
    coordinator->Received(1, "FIND_MATCH", 0ms);
    ASSERT_TRUE(coordinator->Reserve(1));
    const auto cy = coordinator->AdoptRemote({9, "cy@example.test", "Cy", 1, 1000, false}, 0ms);
    ASSERT_TRUE(coordinator->StartReserved(1, cy, 0ms));
    coordinator->Closed(cy, 100ms); // Cy's instance or connection is gone; the seat is held
    EXPECT_TRUE(coordinator->HoldsSeat(9));
    // Emptied so that front() below is the first line of the resume and not one from the start of
    // the match.
    bus.remote.clear();
    // The returning player gets a new seat; the held one is found through the account, number 9,
    // and not through the old seat's id. The return comes 100 ms after the close, well inside the
    // 30-second window.
    const auto back = coordinator->AdoptRemote({9, "cy@example.test", "Cy", 1, 1000, false}, 200ms);
    coordinator->ResumeRemote(back, 200ms);
    EXPECT_FALSE(coordinator->HoldsSeat(9));
    ASSERT_FALSE(bus.remote.empty());
    // Neither fleet was placed before the close, so the match resumes in its placement phase.
    EXPECT_TRUE(bus.remote.front().starts_with("MATCH_RESUME Ann 2 1000 PLACEMENT")) << bus.remote.front();
    EXPECT_EQ(bus.remote.back(), "RESUME_END");
    EXPECT_EQ(wire.lines[1].back(), "OPPONENT_BACK");
}

} // namespace
} // namespace bfs
