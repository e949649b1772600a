// Two server processes over one PostgreSQL behind a proxy: a guesser's failed sign-ins spread over
// both account services are counted once, by the address the proxy names, and lock only that
// address, as one process would.
#include "server/support/PostgresCluster.h"
#include "server/support/ProxyV2Header.h"
#include "server/support/RawTlsClient.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using test::FormPost;
using test::ProxyV2Header;
using test::RawTlsClient;

// The "error" text of one form post sent through the proxy on behalf of `address`, or "ok".
std::string Post(int port, const std::string& address, const std::string& path, const std::string& body) {
    RawTlsClient client(port);
    if (!client.SendPlain(ProxyV2Header(address)) || !client.Handshake() ||
        !client.Send(FormPost(path, body, false))) {
        return "no connection";
    }
    const auto reply = client.ReadReply(10s);
    if (!reply) {
        return "no reply";
    }
    if (reply->find("\"hasError\":false") != std::string::npos) {
        return "ok";
    }
    const auto start = reply->find("\"error\":\"");
    return start == std::string::npos ? *reply
                                      : reply->substr(start + 9, reply->find('"', start + 9) - start - 9);
}

TEST(SharedBackoff, FailedSignInsSpreadOverTwoInstancesAreCountedOnce) {
    std::string whyNot;
    auto* cluster = PostgresCluster::Shared(whyNot);
    if (cluster == nullptr) {
        GTEST_SKIP() << "skipped: " << whyNot;
    }
    const auto database = cluster->ConnectionString(cluster->CreateDatabase());
    TempFolder data;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        const auto folder = data.Path() / ("instance" + std::to_string(i));
        servers.push_back(std::make_unique<ServerProcess>(
            BRINEFLEET_SERVER_PROGRAM,
            std::vector<std::string>{"--data-dir", folder.string(), "--store", database, "--account-port",
                                     "0", "--game-port", "0", "--trusted-proxy", "127.0.0.1"}));
        const auto port = servers.back()->WaitFor("account service on https://[0-9.]+:([0-9]+)", 20s);
        ASSERT_FALSE(port.empty()) << servers.back()->Output();
        ports.push_back(std::stoi(port));
    }
    const std::string owner = "198.51.100.1";
    const std::string guesser = "203.0.113.5";
    ASSERT_EQ(Post(ports[0], owner, "/register.php",
                   "email=gil%40example.test&password=right+password&username=Gil"),
              "ok");

    // The default rules: five free failures, then 1 s after the sixth. Each instance alone would
    // allow six; together they allow six.
    const std::string wrong = "Wrong username, email address or password.";
    std::vector<std::string> answers;
    for (int attempt = 0; attempt < 7; ++attempt) {
        answers.push_back(Post(ports[attempt % 2], guesser, "/login.php", "email=gil&password=guess"));
    }
    // Even the right password waits out the back-off.
    answers.push_back(Post(ports[1], guesser, "/login.php", "email=gil&password=right+password"));
    const std::string locked = "Too many failed sign-ins. Try again in 1 seconds.";
    EXPECT_EQ(answers, (std::vector<std::string>{wrong, wrong, wrong, wrong, wrong, wrong, locked, locked}));
    // The lock is the guesser's address only: the owner, elsewhere, signs in (her answer slowed by
    // the account's failures from everywhere).
    EXPECT_EQ(Post(ports[0], owner, "/login.php", "email=gil&password=right+password"), "ok");
    for (auto& server : servers) {
        EXPECT_EQ(server->StopWith(SIGTERM), 0) << server->Output();
    }
}

} // namespace
} // namespace bfs
