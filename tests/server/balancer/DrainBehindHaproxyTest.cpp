// Two server instances behind a real HAProxy in TCP mode (health checks on "/health", PROXY v2,
// redispatch), over one PostgreSQL, as server/README.md configures them. One instance is stopped
// with SIGTERM while 20 matches run on it: they finish with their points stored, and the players
// who connect meanwhile are sent to the other instance and play there. No bus between the
// instances: each hosts its own matches.
#include "server/crypto/Tokens.h"
#include "server/store/Store.h"
#include "server/support/ChildProcess.h"
#include "server/support/PostgresCluster.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using test::TlsLineClient;

constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";

// A port no one listens on now (the system's choice, released at once).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

struct Ports {
    int game = FreePort();
    int account = FreePort();
};

// The HAProxy configuration of server/README.md ("Several instances behind HAProxy") for these
// ports, with the checks made quicker for a test.
std::string HaproxyConfig(const Ports& front, const std::vector<Ports>& instances,
                          const std::string& caFile) {
    std::string config =
        "global\n    maxconn 2000\n"
        "defaults\n    mode tcp\n    timeout connect 2s\n    timeout client 120s\n"
        "    timeout server 120s\n    timeout check 2s\n    retries 3\n    option redispatch 1\n";
    for (const bool game : {true, false}) {
        const std::string name = game ? "game" : "account";
        config += "frontend " + name +
                  "\n    bind 127.0.0.1:" + std::to_string(game ? front.game : front.account) +
                  "\n    default_backend " + name + "_instances\n";
        config += "backend " + name +
                  "_instances\n    balance leastconn\n    option httpchk\n"
                  "    http-check send meth GET uri /health ver HTTP/1.1 hdr Host localhost\n"
                  "    http-check expect status 200\n"
                  "    default-server send-proxy-v2 check check-ssl verify required ca-file " +
                  caFile + " inter 200ms fall 2 rise 2\n";
        for (std::size_t i = 0; i < instances.size(); ++i) {
            config += "    server i" + std::to_string(i + 1) +
                      " 127.0.0.1:" + std::to_string(game ? instances[i].game : instances[i].account) +
                      " port " + std::to_string(instances[i].account) + "\n";
        }
    }
    return config;
}

// A player signed in on a line through the proxy.
struct Player {
    std::string email;
    AccountId id = 0;
    std::unique_ptr<TlsLineClient> line;
};

class DrainBehindHaproxy : public testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        cluster = PostgresCluster::Shared(whyNot);
        if (cluster == nullptr) {
            GTEST_SKIP() << "skipped: " << whyNot;
        }
        if (!std::filesystem::exists(Haproxy)) {
            GTEST_SKIP() << "skipped: no " << Haproxy << " (scripts/install-deps installs haproxy)";
        }
        database = cluster->ConnectionString(cluster->CreateDatabase());
        auto opened = OpenStore({database, data.Path().string(), false, 2});
        ASSERT_TRUE(opened) << opened.Detail();
        store = std::move(*opened);
    }

    // Starts instance `index` (0 makes the certificate, 1 serves the same one, so the pin holds
    // whichever instance a player reaches).
    void StartInstance(int index) {
        const auto folder = data.Path() / ("instance" + std::to_string(index));
        std::vector<std::string> arguments = {"--data-dir",      folder.string(),
                                              "--store",         database,
                                              "--game-port",     std::to_string(ports[index].game),
                                              "--account-port",  std::to_string(ports[index].account),
                                              "--trusted-proxy", "127.0.0.1",
                                              "--bots",          "0"};
        if (index > 0) {
            const auto tls = data.Path() / "instance0" / "tls";
            arguments.insert(arguments.end(),
                             {"--cert-file", (tls / "server.pem").string(), "--key-file",
                              (tls / "server-key.pem").string(), "--ca-file", (tls / "ca.pem").string()});
        }
        instances[index] = std::make_unique<ServerProcess>(BRINEFLEET_SERVER_PROGRAM, arguments);
        ASSERT_FALSE(instances[index]->WaitFor("ready", 20s).empty()) << instances[index]->Output();
    }

    void StartHaproxy() {
        const auto file = data.Path() / "haproxy.cfg";
        std::ofstream(file) << HaproxyConfig(front, ports,
                                             (data.Path() / "instance0" / "tls" / "ca.pem").string());
        haproxy = std::make_unique<ChildProcess>(
            Haproxy, std::vector<std::string>{"-f", file.string(), "-db"}, ChildProcess::Environment{});
    }

    // Waits for HAProxy to say that instance `index` is `state` ("UP", "DOWN") in both backends.
    bool HaproxySays(int index, const std::string& state) {
        const std::string server = "i" + std::to_string(index + 1);
        return haproxy->WaitUntil(
            [&](const std::string& output) {
                const auto last = [&](const std::string& backend) {
                    const auto up = output.rfind("Server " + backend + "/" + server + " is UP");
                    const auto down = output.rfind("Server " + backend + "/" + server + " is DOWN");
                    if (up == std::string::npos && down == std::string::npos) {
                        return std::string("none");
                    }
                    if (down == std::string::npos || (up != std::string::npos && up > down)) {
                        return std::string("UP");
                    }
                    return std::string("DOWN");
                };
                return last("game_instances") == state && last("account_instances") == state;
            },
            10s);
    }

    // A new account with a session, signed in through the proxy's game port.
    Player SignIn(const std::string& name) {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        Player player;
        player.email = name + "@drain.test";
        const auto account = store->CreateAccount({player.email, name, "", 0, true, {}}, now);
        EXPECT_TRUE(account);
        player.id = account->id;
        EXPECT_TRUE(store->CreateSession({TokenDigest(name + "-SESSION"), player.id, now, now + 1h}));
        player.line = std::make_unique<TlsLineClient>(front.game);
        EXPECT_TRUE(player.line->Connected());
        player.line->Send("AUTH " + player.email + " " + name + "-SESSION 2.0.1 ios");
        return player;
    }

    // Pairs the two (nobody else searches meanwhile), both place, and each fires one shot; answers
    // the one whose turn it is next, or null when the match did not get that far.
    static Player* StartMatch(Player& first, Player& second) {
        first.line->Send("FIND_MATCH");
        second.line->Send("FIND_MATCH");
        if (!first.line->ReadUntil("MATCH_FOUND") || !second.line->ReadUntil("MATCH_FOUND")) {
            return nullptr;
        }
        first.line->Send(Fleet);
        second.line->Send(Fleet);
        const auto starts = first.line->ReadUntil("SHOOTING_STARTS");
        if (!starts || !second.line->ReadUntil("SHOOTING_STARTS")) {
            return nullptr;
        }
        auto* onTurn = *starts == "SHOOTING_STARTS YOU_FIRST" ? &first : &second;
        for (int shot = 0; shot < 2; ++shot) {
            onTurn->line->Send("SHOOT 9 " + std::to_string(9 - shot));
            if (!onTurn->line->ReadUntil("MY_SHOT_RESULT")) {
                return nullptr;
            }
            onTurn = onTurn == &first ? &second : &first;
        }
        return onTurn;
    }

    // The player on turn fires once more and the other gives up: answers both GAME_RESULT lines.
    static std::vector<std::string> FinishMatch(Player& onTurn, Player& other) {
        onTurn.line->Send("SHOOT 8 8");
        onTurn.line->ReadUntil("MY_SHOT_RESULT");
        other.line->Send("GIVE_UP");
        return {onTurn.line->ReadUntil("GAME_RESULT").value_or("no result"),
                other.line->ReadUntil("GAME_RESULT").value_or("no result")};
    }

    static constexpr const char* Haproxy = "/usr/sbin/haproxy";
    PostgresCluster* cluster = nullptr;
    TempFolder data;
    std::string database;
    std::unique_ptr<Store> store;
    Ports front;
    std::vector<Ports> ports{2};
    std::unique_ptr<ServerProcess> instances[2];
    std::unique_ptr<ChildProcess> haproxy;
};

TEST_F(DrainBehindHaproxy, MatchesOnAStoppedInstanceFinishWhileNewPlayersGoToTheOther) {
    StartInstance(0);
    StartHaproxy();
    ASSERT_TRUE(HaproxySays(1, "DOWN")) << haproxy->Output();
    // With only the first instance up, the 20 matches all run there.
    // Reserved: the matches hold pointers to their players.
    std::vector<Player> players;
    players.reserve(40);
    std::vector<Player*> onTurn;
    for (int match = 0; match < 20; ++match) {
        players.push_back(SignIn("a" + std::to_string(match)));
        players.push_back(SignIn("b" + std::to_string(match)));
        onTurn.push_back(StartMatch(players[players.size() - 2], players.back()));
        ASSERT_NE(onTurn.back(), nullptr) << "match " << match << "\n" << instances[0]->Output();
    }
    StartInstance(1);
    ASSERT_TRUE(HaproxySays(1, "UP")) << haproxy->Output();

    // The drain: the first instance's health check fails at once, so HAProxy takes it out of both
    // backends while its matches go on.
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(instances[0]->Pid(), SIGTERM), 0);
    ASSERT_TRUE(HaproxySays(0, "DOWN")) << haproxy->Output();
    std::printf(
        "HAProxy took the draining instance out after %.0f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count());

    // Players who connect now are sent to the second instance and play a whole match there.
    for (int match = 0; match < 5; ++match) {
        auto first = SignIn("late-a" + std::to_string(match));
        auto second = SignIn("late-b" + std::to_string(match));
        auto* next = StartMatch(first, second);
        ASSERT_NE(next, nullptr) << "late match " << match << "\n" << instances[1]->Output();
        const auto results = FinishMatch(*next, next == &first ? second : first);
        EXPECT_EQ(results[0].rfind("GAME_RESULT", 0), 0u) << results[0];
        for (const auto* player : {&first, &second}) {
            const auto signedIn = "signed in as account " + std::to_string(player->id) + " ";
            EXPECT_NE(instances[1]->Output().find(signedIn), std::string::npos) << player->email;
            EXPECT_EQ(instances[0]->Output().find(signedIn), std::string::npos) << player->email;
        }
    }

    // The 20 matches of the draining instance finish, each stored once.
    for (int match = 0; match < 20; ++match) {
        auto& first = players[2 * match];
        auto& second = players[2 * match + 1];
        auto* next = onTurn[match];
        const auto results = FinishMatch(*next, next == &first ? second : first);
        EXPECT_EQ(results[0], "GAME_RESULT True 1000 1016 1000 984 give_up") << "match " << match;
        EXPECT_EQ(results[1], "GAME_RESULT False 1000 984 1000 1016 give_up") << "match " << match;
    }
    EXPECT_EQ(instances[0]->WaitForExit(), 0) << instances[0]->Output();
    EXPECT_NE(instances[0]->Output().find("every match has finished"), std::string::npos)
        << instances[0]->Output();
    int won = 0;
    int lost = 0;
    for (const auto& player : players) {
        const auto account = store->FindAccount(player.id);
        ASSERT_TRUE(account);
        won += account->points == 1016;
        lost += account->points == 984;
    }
    EXPECT_EQ(won, 20);
    EXPECT_EQ(lost, 20);
    EXPECT_EQ(instances[1]->StopWith(SIGTERM), 0) << instances[1]->Output();
}

} // namespace
} // namespace bfs
