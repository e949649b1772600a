#include "server/matchsupport/RunningGameServer.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";

// The game server on four loop threads. Each test puts its players' connections on the loops it
// wants (a connection that has not signed in can be moved), so that pairing and sign-ins cross
// threads every time rather than by the luck of the accept.
class GameServerThreads : public testing::Test {
protected:
    GameServerThreads()
        : game([](GameServer::Options& options) {
              options.threads = 4;
              options.rules.reconnectWindow = 30s;
          }) {
        TestAccounts::AddTo(game.store);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : game.LogLines()) {
                std::cerr << "server: " << line << "\n";
            }
        }
    }

    struct Player {
        std::unique_ptr<TlsLineClient> client;
        GameServer::ConnectionId id = 0;
    };

    // A new connection, served by `loop` before it sends anything.
    Player ConnectOn(int loop) {
        std::set<GameServer::ConnectionId> before;
        game.OnLoop([&](GameServer& server) {
            for (const auto& [id, where] : server.Placement()) {
                before.insert(id);
            }
        });
        Player player{std::make_unique<TlsLineClient>(game.Port())};
        EXPECT_TRUE(player.client->Connected());
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (player.id == 0 && std::chrono::steady_clock::now() < deadline) {
            GameServer::ConnectionId fresh = 0;
            game.OnLoop([&](GameServer& server) {
                for (const auto& [id, where] : server.Placement()) {
                    if (!before.contains(id)) {
                        fresh = id;
                    }
                }
            });
            // Movable once its handshake is through on the server's side.
            if (fresh != 0 && MoveUnsigned(fresh, loop)) {
                player.id = fresh;
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        EXPECT_NE(player.id, 0u) << "the connection never reached loop " << loop;
        EXPECT_EQ(LoopOf(player.id), loop);
        return player;
    }

    bool MoveUnsigned(GameServer::ConnectionId id, int loop) { return game.Server().MoveUnsigned(id, loop); }

    int LoopOf(GameServer::ConnectionId connection) {
        int loop = -1;
        game.OnLoop([&](GameServer& server) {
            for (const auto& [id, where] : server.Placement()) {
                if (id == connection) {
                    loop = where;
                }
            }
        });
        return loop;
    }

    static void SignIn(Player& player, const char* email, const char* session) {
        ASSERT_TRUE(player.client->Send(std::string("AUTH ") + email + " " + session + " 2.1.0 ios"));
    }

    std::size_t Matches() {
        std::size_t running = 0;
        game.OnLoop([&](GameServer& server) { running = server.MatchesRunning(); });
        return running;
    }

    // Ann and Bo, each on a loop of their own, searching until they are paired.
    void PairAcrossLoops(Player& ann, Player& bo) {
        SignIn(ann, TestAccounts::AnnEmail, TestAccounts::AnnSession);
        ASSERT_TRUE(ann.client->Send("FIND_MATCH"));
        ASSERT_TRUE(game.Eventually([](GameServer& server) {
            std::size_t queued = 0;
            server.OnEveryLoop([&](GameCoordinator& coordinator) { queued = coordinator.Queued(); });
            return queued == 1;
        }));
        SignIn(bo, TestAccounts::BoEmail, TestAccounts::BoSession);
        ASSERT_TRUE(bo.client->Send("FIND_MATCH"));
        // 144 points apart: Ann's window has to widen for a second first.
        ASSERT_TRUE(game.Eventually([](GameServer& server) {
            std::size_t queued = 0;
            server.OnEveryLoop([&](GameCoordinator& coordinator) { queued = coordinator.Queued(); });
            return queued == 2;
        }));
        game.Advance(1s);
        ASSERT_EQ(ann.client->ReadUntil("MATCH_FOUND"), "MATCH_FOUND Bo+R%C3%A9gis 4 1234");
        ASSERT_EQ(bo.client->ReadUntil("MATCH_FOUND"), "MATCH_FOUND Ann 2 1090");
    }

    RunningGameServer game;
};

TEST_F(GameServerThreads, PlayersOnDifferentLoopsArePairedAndPlayTheirMatchOnTheFirstOnesLoop) {
    auto ann = ConnectOn(1);
    auto bo = ConnectOn(2);
    PairAcrossLoops(ann, bo);
    // Bo came to Ann's loop, where the match is judged.
    EXPECT_EQ(LoopOf(bo.id), 1);
    EXPECT_EQ(Matches(), 1u);

    ASSERT_TRUE(ann.client->Send(Fleet));
    ASSERT_TRUE(bo.client->Send(Fleet));
    const auto annStarts = ann.client->ReadUntil("SHOOTING_STARTS");
    ASSERT_TRUE(bo.client->ReadUntil("SHOOTING_STARTS"));
    auto& first = annStarts == "SHOOTING_STARTS YOU_FIRST" ? ann : bo;
    auto& second = &first == &ann ? bo : ann;
    ASSERT_TRUE(first.client->Send("SHOOT 0 0"));
    EXPECT_EQ(first.client->ReadUntil("MY_SHOT_RESULT"), "MY_SHOT_RESULT True 0 0 False 0 0 0 False");
    EXPECT_EQ(second.client->ReadUntil("OPPONENT_SHOT_RESULT"),
              "OPPONENT_SHOT_RESULT True 0 0 False 0 0 0 False");
    ASSERT_TRUE(second.client->Send("CHAT ahoy"));
    EXPECT_TRUE(first.client->ReadUntil("CHAT "));
    ASSERT_TRUE(second.client->Send("SHOOT 9 9"));
    ASSERT_TRUE(second.client->ReadUntil("MY_SHOT_RESULT"));
    ASSERT_TRUE(first.client->Send("GIVE_UP"));
    EXPECT_EQ(first.client->ReadUntil("GAME_RESULT").value_or("").substr(0, 17), "GAME_RESULT False");
    EXPECT_EQ(second.client->ReadUntil("GAME_RESULT").value_or("").substr(0, 16), "GAME_RESULT True");
    ASSERT_EQ(game.store.Records().size(), 1u);
    EXPECT_EQ(game.store.Records().front().result, "give_up");
    EXPECT_EQ(Matches(), 0u);

    // After the match both search again from Ann's loop and meet again.
    ASSERT_TRUE(ann.client->Send("FIND_MATCH"));
    ASSERT_TRUE(bo.client->Send("FIND_MATCH"));
    game.Advance(1s);
    EXPECT_TRUE(ann.client->ReadUntil("MATCH_FOUND"));
    EXPECT_TRUE(bo.client->ReadUntil("MATCH_FOUND"));
}

TEST_F(GameServerThreads, ASignInOnAnotherLoopTakesBackTheHeldSeatOrReplacesTheOlderConnection) {
    auto ann = ConnectOn(1);
    auto bo = ConnectOn(2);
    PairAcrossLoops(ann, bo);

    // Ann's connection drops: her seat is held on loop 1.
    ann.client.reset();
    EXPECT_EQ(bo.client->ReadUntil("OPPONENT_AWAY"), "OPPONENT_AWAY 30");

    // She comes back on loop 3: the sign-in is taken to loop 1, which gives the seat back.
    auto back = ConnectOn(3);
    SignIn(back, TestAccounts::AnnEmail, TestAccounts::AnnSession);
    EXPECT_TRUE(back.client->ReadUntil("MATCH_RESUME Bo+R%C3%A9gis 4 1234 "));
    EXPECT_TRUE(back.client->ReadUntil("RESUME_END"));
    EXPECT_TRUE(bo.client->ReadUntil("OPPONENT_BACK"));
    EXPECT_EQ(LoopOf(back.id), 1);

    // A third connection of Ann's, on loop 0, replaces the second there and takes the seat on.
    auto again = ConnectOn(0);
    SignIn(again, TestAccounts::AnnEmail, TestAccounts::AnnSession);
    EXPECT_TRUE(again.client->ReadUntil("MATCH_RESUME"));
    EXPECT_TRUE(game.Eventually([&](GameServer& server) {
        const auto placement = server.Placement();
        return std::none_of(placement.begin(), placement.end(),
                            [&](const auto& each) { return each.first == back.id; });
    })) << "the replaced connection is closed";
    ASSERT_TRUE(again.client->Send("GIVE_UP"));
    EXPECT_TRUE(again.client->ReadUntil("GAME_RESULT False"));
    EXPECT_TRUE(bo.client->ReadUntil("GAME_RESULT True"));
    EXPECT_EQ(game.store.Records().size(), 1u);
    EXPECT_EQ(Matches(), 0u);
}

// The lines that come in the same read as the AUTH that moves a connection to another loop are
// handled there, not left in its buffer until the client sends something more: a client that
// gives its held seat up sends GIVE_UP right behind AUTH and then only waits.
TEST_F(GameServerThreads, ALineThatCameWithTheSignInThatMovedTheConnectionIsHandledOnItsNewLoop) {
    auto ann = ConnectOn(1);
    auto bo = ConnectOn(2);
    PairAcrossLoops(ann, bo);
    ann.client.reset();
    EXPECT_EQ(bo.client->ReadUntil("OPPONENT_AWAY"), "OPPONENT_AWAY 30");

    auto back = ConnectOn(3);
    ASSERT_TRUE(back.client->Send(std::string("AUTH ") + TestAccounts::AnnEmail + " " +
                                  TestAccounts::AnnSession + " 2.1.0 ios\nGIVE_UP"));
    EXPECT_TRUE(back.client->ReadUntil("GAME_RESULT False"));
    EXPECT_TRUE(bo.client->ReadUntil("GAME_RESULT True"));
    EXPECT_EQ(game.store.Records().size(), 1u);
}

// Several loops take up a burst of connections; none fails its handshake for waiting, since a
// loop takes a connection up only when it has room for its handshake.
TEST(GameServerThreadsBurst, EveryConnectionOfABurstIsHandshaken) {
    RunningGameServer game([](GameServer::Options& options) {
        options.threads = 3;
        options.handshakesPerLoop = 2;
    });
    constexpr int Count = 48;
    std::atomic<int> connected{0};
    std::vector<std::thread> clients;
    std::vector<std::unique_ptr<TlsLineClient>> held(Count);
    for (int i = 0; i < Count; ++i) {
        clients.emplace_back([&, i] {
            held[static_cast<std::size_t>(i)] = std::make_unique<TlsLineClient>(game.Port());
            if (held[static_cast<std::size_t>(i)]->Connected()) {
                ++connected;
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    EXPECT_EQ(connected.load(), Count);
    EXPECT_TRUE(game.Eventually([](GameServer& server) { return server.Connections() == Count; }));
    EXPECT_FALSE(game.Logged("no TLS handshake in time"));
}

// With one handshake at a time, connections that never send a ClientHello take the slot in turn;
// a real client behind them starts its handshake only once they are gone, and its time limit
// counts from there, not from when it connected.
TEST(GameServerThreadsBurst, AHandshakeGetsItsWholeTimeFromWhenALoopBeginsIt) {
    RunningGameServer game([](GameServer::Options& options) {
        options.threads = 1;
        options.handshakesPerLoop = 1;
        options.limits.handshakeTimeout = 300ms;
    });
    std::vector<int> silent;
    for (int i = 0; i < 3; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(game.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        silent.push_back(socket);
    }
    const auto started = std::chrono::steady_clock::now();
    TlsLineClient real(game.Port());
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(real.Connected());
    // It waited behind the three silent ones, each closed at its own limit.
    EXPECT_GE(waited, 3 * 300ms);
    EXPECT_TRUE(real.Send("AUTH nobody@example.test NOPE 2.1.0 ios"));
    EXPECT_EQ(real.ReadLine(), "SESSION_EXPIRED");
    for (const int socket : silent) {
        ::close(socket);
    }
}

} // namespace
} // namespace bfs::test
