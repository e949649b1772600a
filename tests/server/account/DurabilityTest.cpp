// The server program killed with SIGKILL during a burst of registrations and sign-ins: after each
// restart every account whose registration was acknowledged is there and the database is sound.
#include "server/store/Store.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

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
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bfs {
namespace {

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// One run of brinefleet-server on a data folder, on fixed ports so that the clients reach it again
// after a restart.
std::unique_ptr<ServerProcess> StartServer(const std::filesystem::path& data, int port) {
    return std::make_unique<ServerProcess>(
        BRINEFLEET_SERVER_PROGRAM,
        std::vector<std::string>{"--data-dir", data.string(), "--account-port", std::to_string(port),
                                 "--game-port", std::to_string(FreePort())});
}

// Waits for the program's "ready" line; the CA file it names.
std::string WaitUntilReady(ServerProcess& server) {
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
        result.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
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

} // namespace
} // namespace bfs
