// scripts/cluster with this build's server: it starts NATS, PostgreSQL, three instances and HAProxy,
// prints one address and a pin file that a player signs in and finds a match with (the pin the
// same whichever instance a connection reaches), and stops everything it started on Ctrl+C.
#include "server/support/ChildProcess.h"
#include "server/support/RawTlsClient.h"
#include "server/support/TempFolder.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using test::FormPost;
using test::RawTlsClient;
using test::TlsLineClient;

std::map<std::string, std::string> ReadConfig(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find(" = ");
        if (!line.starts_with("#") && equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return values;
}

// The JSON reply of a form post to the account port.
nlohmann::json Post(int port, const std::string& path, const std::string& body) {
    RawTlsClient client(port);
    if (!client.Handshake() || !client.Send(FormPost(path, body, false))) {
        return {};
    }
    const auto reply = client.ReadReply(10s);
    if (!reply || reply->find("\r\n\r\n") == std::string::npos) {
        return {};
    }
    return nlohmann::json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false);
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

TEST(ClusterScript, StartsEverythingBehindOneAddressAndStopsItAllOnCtrlC) {
    for (const char* tool : {"/usr/sbin/haproxy", "/usr/sbin/nats-server"}) {
        if (!std::filesystem::exists(tool)) {
            GTEST_SKIP() << "skipped: no " << tool << " (scripts/install-deps installs it)";
        }
    }
    TempFolder runtime;
    chmod(runtime.Path().c_str(), 0700);
    const auto build = std::filesystem::path(BRINEFLEET_SERVER_PROGRAM).parent_path().parent_path();
    ChildProcess script(
        BRINEFLEET_SOURCE_DIR "/scripts/cluster", {"--bots", "1"},
        {{"BRINEFLEET_CLUSTER_BUILD=" + build.string(), "XDG_RUNTIME_DIR=" + runtime.Path().string()}, {}});
    ASSERT_FALSE(script.WaitFor("The cluster is ready", 90s).empty()) << script.Output();
    const int gamePort = std::stoi(script.WaitFor("address +127\\.0\\.0\\.1:([0-9]+) \\(game\\)"));
    const int accountPort = std::stoi(script.WaitFor("https://127\\.0\\.0\\.1:([0-9]+) \\(accounts\\)"));
    const auto pinFile = script.WaitFor("pin file +(\\S+)");
    auto pin = ReadConfig(pinFile);
    EXPECT_EQ(pin["server.port"], std::to_string(gamePort));
    EXPECT_EQ(pin["account.url"], "https://127.0.0.1:" + std::to_string(accountPort));
    EXPECT_TRUE(std::filesystem::exists(pin["http.ca_bundle"]));

    // Connections spread over the three instances all show the pinned certificate.
    std::vector<std::unique_ptr<RawTlsClient>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<RawTlsClient>(gamePort));
        ASSERT_TRUE(held.back()->Handshake()) << i;
        EXPECT_EQ(held.back()->PeerThumbprint(), pin["server.thumbprint"]) << i;
    }
    held.clear();

    // A player signs in through the account port and finds a match (a computer opponent) on the game port.
    auto reply = Post(accountPort, "/login_google.php", "token=dev:cluster-test&username=Clusterer");
    ASSERT_EQ(reply.value("hasError", true), false) << reply.dump();
    const std::string session = reply.value("session", "");
    ASSERT_FALSE(session.empty()) << reply.dump();
    {
        TlsLineClient player(gamePort);
        ASSERT_TRUE(player.Connected());
        player.Send("AUTH " + reply.value("email", "") + " " + session + " 2.0.1 ios");
        player.Send("FIND_MATCH");
        EXPECT_TRUE(player.ReadUntil("MATCH_FOUND", 20s)) << script.Output();
        // Giving up ends the match, so the instance has nothing to drain at the stop.
        player.Send("GIVE_UP");
        EXPECT_TRUE(player.ReadUntil("GAME_RESULT"));
    }

    // The pids of the instances, and what listened, for after the stop.
    std::vector<pid_t> instances;
    const std::regex pidPattern("\\(pid ([0-9]+), log");
    const auto output = script.Output();
    for (std::sregex_iterator match(output.begin(), output.end(), pidPattern), end; match != end; ++match) {
        instances.push_back(std::stoi((*match)[1]));
    }
    EXPECT_EQ(instances.size(), 3u) << output;
    EXPECT_EQ(script.StopWith(SIGINT), 130) << script.Output();
    EXPECT_NE(script.Output().find("Stopped."), std::string::npos) << script.Output();
    for (const pid_t pid : instances) {
        EXPECT_NE(kill(pid, 0), 0) << "instance " << pid << " still runs";
    }
    EXPECT_FALSE(Accepts(gamePort)) << "HAProxy still listens";
    EXPECT_FALSE(Accepts(accountPort)) << "HAProxy still listens";
}

} // namespace
} // namespace bfs
