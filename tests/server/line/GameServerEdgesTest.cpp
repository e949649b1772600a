/*
 * Checks how a running game server ends or keeps connections at the edges: refused sign-ins,
 * overlong or too many lines, silence before AUTH or the TLS handshake, and a player leaving at
 * each stage of a match. Each test gets a server of its own from the fixture, with the test
 * accounts in its store. Clients reach it as full game seats, as raw line clients that send
 * arbitrary text, or as a bare TCP socket. Effects are awaited on the client or through conditions
 * on the server's coordinator and log, and some limits are reached by advancing the game's clock.
 * After every test the log is searched for session values.
 */
#include "server/matchsupport/HeadlessSeat.h"
#include "server/matchsupport/RunningGameServer.h"

#include "net/MultiplayerGameManager.h"
#include "net/NetworkClient.h"
#include "platform/Log.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

// A line client of the client's own transport that sends whatever bytes a test gives it and
// remembers what the server sent and whether it closed.
class RawClient : private bf::Log {
public:
    RawClient(int port, const std::string& thumbprint)
        : client_({.host = "127.0.0.1", .port = port, .thumbprint = thumbprint}, *this) {
        // Both handlers change the state under the lock that the waiting methods hold while
        // checking it, so a wait cannot miss a change between its check and its sleep.
        client_.OnServerCommandReceived.Subscribe(
            [this](bf::NetworkClient&, const bf::NetworkEventArgsBase& line) {
                std::lock_guard lock(mutex_);
                lines_.emplace_back(line.Line());
                changed_.notify_all();
            });
        client_.OnDisconnect.Subscribe([this](bf::NetworkClient&, const bf::NetworkEventArgsDisconnect&) {
            std::lock_guard lock(mutex_);
            closed_ = true;
            changed_.notify_all();
        });
    }
    void Send(std::string_view line) { client_.SendMessage(line); }
    // True at once if the connection has already closed, false when 5 s pass without a close.
    bool WaitForClose() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return closed_; });
    }
    // Matches a whole line, not a part of one. Lines are kept for the client's lifetime, so one
    // that came before the call counts too.
    bool WaitForLine(std::string_view text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(
            lock, 5s, [&] { return std::find(lines_.begin(), lines_.end(), text) != lines_.end(); });
    }
    bool Closed() {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    void Write(std::string_view) override {}

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool closed_ = false;
    // Declared last, so it is built after the mutex, condition and lines its handlers use, and
    // destroyed before them.
    bf::NetworkClient client_;
};

class GameServerEdges : public testing::Test {
protected:
    // The short handshake limit lets the test with a silent socket see the close well within its 5
    // s receive limit.
    GameServerEdges() : game([](GameServer::Options& options) { options.limits.handshakeTimeout = 200ms; }) {
        TestAccounts::AddTo(game.store);
    }

    void TearDown() override {
        // Nothing secret reaches the log, whatever the test did.
        for (const auto& line : game.LogLines()) {
            EXPECT_EQ(line.find(TestAccounts::AnnSession), std::string::npos) << line;
            EXPECT_EQ(line.find(TestAccounts::BoSession), std::string::npos) << line;
            // HasFailure also counts the two checks just above, so a leaked session prints its own
            // line and those after it even if the test had passed until then.
            if (HasFailure()) {
                std::cerr << "server: " << line << "\n";
            }
        }
    }

    std::unique_ptr<HeadlessSeat> Seat(const std::string& email, const std::string& session,
                                       const std::string& version = "2.0.1") {
        return std::make_unique<HeadlessSeat>(game.Port(), game.Thumbprint(), email, session, version);
    }

    // Returns without waiting for an answer to AUTH, so whatever a test sends next follows
    // directly behind it.
    std::unique_ptr<RawClient> SignedInRawClient() {
        auto client = std::make_unique<RawClient>(game.Port(), game.Thumbprint());
        client->Send(std::string("AUTH ") + TestAccounts::AnnEmail + " " + TestAccounts::AnnSession +
                     " 2.0.1 ios");
        return client;
    }

    // The end of a connection is logged on the server's next turn, after the client has seen it.
    bool LoggedSoon(std::string_view text) {
        return game.Eventually([&](GameServer&) { return game.Logged(text); });
    }

    // The coordinator is read inside OnLoop rather than from the test's thread, and the count is
    // copied out.
    std::size_t Queued() {
        std::size_t queued = 0;
        game.OnLoop([&](GameServer& server) { queued = server.Coordinator().Queued(); });
        return queued;
    }

    RunningGameServer game;
};

// One case for each reason: a session nobody has, Ann's valid session under Bo's email, and a
// valid pair from a client that is too old.
TEST_F(GameServerEdges, UnknownOrForeignSessionsExpireAndOldClientsAreToldToUpgrade) {
    struct Case {
        const char* email;
        const char* session;
        const char* version;
        const char* expected;
    } cases[] = {
        {TestAccounts::AnnEmail, "NOT-A-SESSION", "2.0.1", "expired"},
        {TestAccounts::BoEmail, TestAccounts::AnnSession, "2.0.1", "expired"},
        {TestAccounts::AnnEmail, TestAccounts::AnnSession, "1.9", "upgrade https://store.example/brinefleet"},
    };
    for (const auto& c : cases) {
        auto seat = Seat(c.email, c.session, c.version);
        seat->Search();
        EXPECT_EQ(seat->WaitFor(c.expected), c.expected) << c.email << " " << c.version;
        // The notice may come in the same frame as the line, and notices are handed on first.
        EXPECT_TRUE(bf::test::StepUntil(
            seat->engine, [&] { return seat->Has("disconnect"); }, 5))
            << "the server closed the connection";
    }
    EXPECT_TRUE(game.Logged("AUTH as bo@example.test refused"));
}

TEST_F(GameServerEdges, MisbehavingConnectionsAreClosedAndHarmlessNonsenseIsIgnored) {
    auto longLine = SignedInRawClient();
    // 5 bytes of "CHAT " and 5000 of text make 5005, over the limit of 4096.
    longLine->Send("CHAT " + std::string(5000, 'x'));
    EXPECT_TRUE(longLine->WaitForClose());
    EXPECT_TRUE(LoggedSoon("a line longer than 4096 bytes"));

    auto flood = SignedInRawClient();
    for (int i = 0; i < 500; ++i) {
        flood->Send("RING");
    }
    EXPECT_TRUE(flood->WaitForClose());
    EXPECT_TRUE(game.Logged("too many lines"));

    // With the earlier clients gone the count falls to 0, so the 1 awaited below can only be the
    // new connection.
    longLine.reset();
    flood.reset();
    ASSERT_TRUE(game.Eventually([](GameServer& server) { return server.Coordinator().Connections() == 0; }));
    auto noAuth = std::make_unique<RawClient>(game.Port(), game.Thumbprint());
    // The server must hold the connection before the clock moves, or the 5 s could pass before its
    // wait for AUTH has begun.
    ASSERT_TRUE(game.Eventually([](GameServer& server) { return server.Coordinator().Connections() == 1; }));
    game.Advance(5s);
    EXPECT_TRUE(noAuth->WaitForClose());
    EXPECT_TRUE(game.Logged("no AUTH in time"));

    // Not UTF-8, unknown, malformed or out of place: ignored, and the connection goes on.
    auto nonsense = SignedInRawClient();
    // The bytes FF and FE never occur in UTF-8, and C3 alone lacks its second byte. SHOOT has one
    // coordinate instead of two, and GIVE_UP comes without a match.
    for (const char* line :
         {"CHAT \xFF\xFE", "HELLO", "SHOOT 1", "PLACE_SHIPS 1 2 3", "GIVE_UP", "", "\xC3"}) {
        nonsense->Send(line);
    }
    // Sent last on the same connection, so once it shows in the queue the lines before it have
    // been handled and their log entries can be checked without waiting.
    nonsense->Send("FIND_MATCH");
    EXPECT_TRUE(game.Eventually([](GameServer& server) { return server.Coordinator().Queued() == 1; }));
    EXPECT_TRUE(game.Logged("a line that is not UTF-8 was ignored"));
    EXPECT_TRUE(game.Logged("HELLO ignored outside a match"));
    game.Advance(15s);
    EXPECT_TRUE(nonsense->WaitForLine("PING"));
    EXPECT_FALSE(nonsense->Closed());
}

TEST_F(GameServerEdges, AConnectionWithoutATlsHandshakeIsClosedInTime) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(game.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without this limit a server that kept the connection would hang the test. On a timeout recv
    // returns -1, while 0 means the other end closed.
    timeval limit{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0) << "the server ended the connection";
    ::close(socket);
    EXPECT_TRUE(LoggedSoon("no TLS handshake in time"));
}

// Bo leaves in each phase of a match; Ann, still there, learns what it means for her.
TEST_F(GameServerEdges, ADisconnectInEveryPhaseEndsWhatItMust) {
    // In the order a match goes through them: each later phase repeats the steps of the earlier
    // ones below and adds its own.
    enum class Phase { Search, Found, Placement, Shooting, Result };
    struct Case {
        Phase phase;
        const char* name;
        bool annWins; // a running match ends and Ann gets the win
    } cases[] = {
        {Phase::Search, "search", false},      {Phase::Found, "found", true},
        {Phase::Placement, "placement", true}, {Phase::Shooting, "shooting", true},
        {Phase::Result, "result", false},
    };
    // The store is shared by all five cases, so this runs on: 0 after search, then 1, 2, 3, and 4
    // after result.
    std::size_t recorded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ann = Seat(TestAccounts::AnnEmail, TestAccounts::AnnSession);
        auto bo = Seat(TestAccounts::BoEmail, TestAccounts::BoSession);
        ann->Search();
        ASSERT_TRUE(game.Eventually([](GameServer& server) { return server.Coordinator().Queued() == 1; }));
        // In the search case Bo never joins the queue, which leaves Ann alone in it.
        if (c.phase != Phase::Search) {
            bo->Search();
            // Both searching, or already paired when their points lie close.
            ASSERT_TRUE(game.Eventually([](GameServer& server) {
                // Two in the queue give 2 + 0, one running match gives 0 + 2; while only Ann is
                // in, the sum stays at 1.
                return server.Coordinator().Queued() + 2 * server.Coordinator().MatchesRunning() == 2;
            }));
            game.Advance(1s);
            ASSERT_FALSE(bo->WaitFor("found").empty());
        }
        if (c.phase == Phase::Placement || c.phase == Phase::Shooting || c.phase == Phase::Result) {
            // Ships of 2, 3, 4 and 5 cells, one to a row from row 0. Only Bo has placed at this
            // point, so in the placement case the match is still waiting for Ann.
            bo->manager->PlaceShips(
                {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 1, 3, true),
                 std::make_shared<bf::Boat>(0, 2, 4, true), std::make_shared<bf::Boat>(0, 3, 5, true)});
            ASSERT_FALSE(bo->WaitFor("placed").empty());
        }
        if (c.phase == Phase::Shooting || c.phase == Phase::Result) {
            ann->manager->PlaceShips(
                {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 1, 3, true),
                 std::make_shared<bf::Boat>(0, 2, 4, true), std::make_shared<bf::Boat>(0, 3, 5, true)});
            ASSERT_FALSE(ann->WaitFor("starts").empty());
        }
        // Ann gives up, so this match has its record before anyone disconnects. Bo's leaving
        // afterwards must not add a second one.
        if (c.phase == Phase::Result) {
            ann->manager->GiveUp();
            ASSERT_FALSE(bo->WaitFor("result").empty());
            ++recorded;
            ann->manager->Disconnect();
        }
        bo->manager->Disconnect();
        const std::size_t left = c.phase == Phase::Result ? 0 : 1;
        // Wait for the server to notice the departure; the records and counts below would
        // otherwise be read too early.
        ASSERT_TRUE(
            game.Eventually([&](GameServer& server) { return server.Coordinator().Connections() == left; }));
        if (c.annWins) {
            ++recorded;
            // "result won" is exactly 10 characters; the points after it are not compared here.
            EXPECT_EQ(ann->WaitFor("result").substr(0, 10), "result won");
            EXPECT_EQ(game.store.Records().back().result, "disconnect");
        }
        // Checked in every case, so it also shows that leaving during the search or after the
        // result stores nothing more.
        EXPECT_EQ(game.store.Records().size(), recorded);
        std::size_t running = 0;
        game.OnLoop([&](GameServer& server) { running = server.Coordinator().MatchesRunning(); });
        EXPECT_EQ(running, 0u);
        EXPECT_EQ(Queued(), c.phase == Phase::Search ? 1u : 0u)
            << "Ann still searches only if she never met Bo";
        // Ann's seat goes before the next case starts. Left over from the search case, she would
        // still be queued and satisfy the next wait for a queue of 1.
        ann.reset();
        ASSERT_TRUE(
            game.Eventually([](GameServer& server) { return server.Coordinator().Connections() == 0; }));
    }
}

} // namespace
} // namespace bfs::test
