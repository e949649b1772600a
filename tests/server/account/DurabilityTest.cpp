// The server program killed with SIGKILL during a burst of registrations and sign-ins, and during a
// burst of matches ending: after each restart every account whose registration was acknowledged and
// every match result a player received is in the store, on SQLite and on PostgreSQL, and the SQLite
// database is sound.
#include "server/crypto/Tokens.h"
#include "server/store/Store.h"
#include "server/support/PostgresCluster.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bfs {
namespace {

// Binds to port 0 on the loopback address, which makes the system choose a free port, and closes
// the socket again so that the server can bind that port itself.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // Overwrites the address with the one really bound; until here its port is still 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// One run of brinefleet-server on a data folder, on fixed ports so that the clients reach it again
// after a restart; `more` are further options (the store).
std::unique_ptr<ServerProcess> StartServer(const std::filesystem::path& data, int port, int gamePort = 0,
                                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"--data-dir",     data.string(),
                                       "--account-port", std::to_string(port),
                                       "--game-port",    std::to_string(gamePort ? gamePort : FreePort())};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ServerProcess>(BRINEFLEET_SERVER_PROGRAM, std::move(arguments));
}

// Waits for the program's "ready" line; the CA file it names.
std::string WaitUntilReady(ServerProcess& server) {
    // An empty result means that the line never came; it is passed on as an empty path, which the
    // test takes as a failed start.
    if (server.WaitFor("brinefleet-server: ready").empty()) {
        return {};
    }
    return server.WaitFor("http\\.ca_bundle\\): (\\S+)");
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        // From here a statement that yields no row leaves an empty text, which also differs from
        // "ok".
        result.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    // Needed after a failed open too, because SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return result;
}

TEST(AccountDurability, AcknowledgedAccountsSurviveKillNineDuringABurst) {
    // A client writing to the killed server's connection gets EPIPE, not the end of the test.
    std::signal(SIGPIPE, SIG_IGN);
    TempFolder data("bf-durability");
    const int port = FreePort();
    std::vector<std::string> acknowledged;
    std::mutex mutex;
    int counter = 0;
    for (int round = 0; round < 3; ++round) {
        const auto server = StartServer(data.Path(), port);
        const auto ca = WaitUntilReady(*server);
        ASSERT_FALSE(ca.empty()) << "the server did not start: " << server->Output();
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < 3; ++c) {
            clients.emplace_back([&] {
                httplib::SSLClient client("127.0.0.1", port);
                client.set_ca_cert_path(ca.c_str());
                client.enable_server_certificate_verification(true);
                client.set_tcp_nodelay(true);
                while (!stop) {
                    std::string name;
                    {
                        std::lock_guard lock(mutex);
                        name = "burst" + std::to_string(counter++);
                    }
                    const auto reply =
                        client.Post("/register.php", httplib::Params{{"email", name + "@example.com"},
                                                                     {"password", "long enough"},
                                                                     {"username", name}});
                    if (reply &&
                        nlohmann::json::parse(reply->body, nullptr, false).value("hasError", true) == false) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(name);
                        client.Post("/login.php",
                                    httplib::Params{{"email", name}, {"password", "long enough"}});
                    }
                }
            });
        }
        // Kill once this round has had a few sign-ups acknowledged (a loaded machine hashes slowly),
        // so the kill lands in the middle of a burst rather than before it.
        const std::size_t before = [&] {
            std::lock_guard lock(mutex);
            return acknowledged.size();
        }();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= before + 4) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        server->Kill();
        stop = true;
        for (auto& client : clients) {
            client.join();
        }

        EXPECT_EQ(IntegrityCheck(data.Path() / "brinefleet.sqlite3"), "ok") << "round " << round;
        StoreSettings settings;
        settings.dataFolder = data.Path().string();
        auto store = OpenStore(settings);
        ASSERT_TRUE(store) << store.Detail();
        for (const auto& name : acknowledged) {
            EXPECT_TRUE((*store)->FindAccountByUsername(name)) << name << " was acknowledged but is gone";
        }
    }
    EXPECT_GT(acknowledged.size(), 10u);
}

// A player on the game server played by a script: it signs in and plays match after match (fleet
// placed, one miss each, then the first shooter gives up, so that points move), keeping every
// GAME_RESULT it receives, until told to stop or the server is gone.
class ScriptedPlayer {
public:
    ScriptedPlayer(int port, std::string email, std::string session)
        : port_(port), email_(std::move(email)), session_(std::move(session)) {}

    void Play(const std::atomic<bool>& stop, std::atomic<int>& results) {
        test::TlsLineClient client(port_);
        if (!client.Connected() || !client.Send("AUTH " + email_ + " " + session_ + " 2.7.1 test") ||
            !client.Send("FIND_MATCH")) {
            return;
        }
        bool shot = false;
        bool first = false;
        int silent = 0;
        while (!stop && silent < 50) {
            const auto line = client.ReadLine(std::chrono::milliseconds(100));
            if (!line) {
                ++silent; // a server that is gone answers nothing
                continue;
            }
            silent = 0;
            if (line->starts_with("MATCH_FOUND ")) {
                shot = false;
                client.Send("PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
            } else if (*line == "SHOOTING_STARTS YOU_FIRST") {
                first = shot = true;
                client.Send("SHOOT 9 9");
            } else if (*line == "SHOOTING_STARTS OPPONENT_FIRST") {
                first = false;
            } else if (line->starts_with("OPPONENT_SHOT_RESULT ")) {
                if (!shot) {
                    shot = true;
                    client.Send("SHOOT 9 9");
                } else if (first) {
                    client.Send("GIVE_UP");
                }
            } else if (line->starts_with("GAME_RESULT ")) {
                received.push_back(*line);
                ++results;
                client.Send("FIND_MATCH");
            }
        }
    }

    // "GAME_RESULT won before after opponentBefore opponentAfter ending", each one received.
    std::vector<std::string> received;

private:
    int port_;
    std::string email_;
    std::string session_;
};

// Matches ending all the time on several connections while the server is killed with SIGKILL: after
// each restart, every GAME_RESULT a player received is a stored match with the same points.
class ResultDurability : public testing::TestWithParam<std::string> {};

TEST_P(ResultDurability, EveryResultAPlayerReceivedSurvivesKillNine) {
    std::signal(SIGPIPE, SIG_IGN);
    TempFolder data("bf-result-durability");
    StoreSettings settings;
    settings.dataFolder = data.Path().string();
    std::vector<std::string> storeOption;
    if (GetParam() == "postgresql") {
        std::string whyNot;
        auto* cluster = PostgresCluster::Shared(whyNot);
        if (cluster == nullptr) {
            GTEST_SKIP() << whyNot;
        }
        settings.location = cluster->ConnectionString(cluster->CreateDatabase());
        storeOption = {"--store", settings.location};
    }
    constexpr int Players = 24;
    std::vector<Account> accounts;
    std::vector<std::unique_ptr<ScriptedPlayer>> players;
    const int gamePort = FreePort();
    {
        auto store = OpenStore(settings);
        ASSERT_TRUE(store) << store.Detail();
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        for (int i = 0; i < Players; ++i) {
            const std::string name = "sailor" + std::to_string(i);
            auto account = (*store)->CreateAccount({name + "@example.test", name, "hash", 0, true, {}}, now);
            ASSERT_TRUE(account) << account.Detail();
            const std::string session = "SESSION-" + name;
            ASSERT_TRUE((*store)->CreateSession(
                {TokenDigest(session), account->id, now, now + std::chrono::hours(1)}));
            accounts.push_back(*account);
            players.push_back(std::make_unique<ScriptedPlayer>(gamePort, name + "@example.test", session));
        }
    }
    const int port = FreePort();
    int total = 0;
    for (int round = 0; round < 2; ++round) {
        const auto server = StartServer(data.Path(), port, gamePort, storeOption);
        ASSERT_FALSE(WaitUntilReady(*server).empty()) << "the server did not start: " << server->Output();
        std::atomic<bool> stop{false};
        std::atomic<int> results{0};
        std::vector<std::thread> threads;
        for (auto& player : players) {
            threads.emplace_back([&, p = player.get()] { p->Play(stop, results); });
        }
        // Killed in the middle of a burst: once this round's players have had a good number of results.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (results < 60 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        server->Kill();
        stop = true;
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_GE(results.load(), 60) << "round " << round << ": " << server->Output().substr(0, 4000);
        total += results;

        if (GetParam() == "sqlite") {
            EXPECT_EQ(IntegrityCheck(data.Path() / "brinefleet.sqlite3"), "ok") << "round " << round;
        }
        auto store = OpenStore(settings);
        ASSERT_TRUE(store) << store.Detail();
        for (std::size_t i = 0; i < players.size(); ++i) {
            const auto id = accounts[i].id;
            const auto stored = (*store)->RecentMatches(id, 10000);
            ASSERT_TRUE(stored) << stored.Detail();
            std::multiset<std::string> kept;
            for (const auto& summary : *stored) {
                const auto& match = summary.match;
                const int seat = match.players[0] == id ? 0 : 1;
                kept.insert(std::to_string(match.pointsBefore[seat]) + " " +
                            std::to_string(match.pointsAfter[seat]) + " " +
                            std::to_string(match.pointsBefore[1 - seat]) + " " +
                            std::to_string(match.pointsAfter[1 - seat]));
            }
            for (const auto& line : players[i]->received) {
                // The four points of "GAME_RESULT won before after opponentBefore opponentAfter ending".
                std::istringstream fields(line);
                std::string word, won, before, after, opponentBefore, opponentAfter;
                fields >> word >> won >> before >> after >> opponentBefore >> opponentAfter;
                const auto found =
                    kept.find(before + " " + after + " " + opponentBefore + " " + opponentAfter);
                EXPECT_NE(found, kept.end()) << accounts[i].username << " received \"" << line
                                             << "\" but the store has no such match (round " << round << ")";
                if (found != kept.end()) {
                    kept.erase(found);
                }
            }
        }
    }
    EXPECT_GE(total, 120);
}

INSTANTIATE_TEST_SUITE_P(Stores, ResultDurability, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace bfs
