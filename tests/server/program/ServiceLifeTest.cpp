// The program as a system service: a guest plays a bot on the real program while it is sent
// SIGHUP (the match goes on, the new log level applies) and SIGTERM (the match may finish, then
// the program exits 0); readiness and stopping reach a datagram socket named by NOTIFY_SOCKET.
#include "server/support/RawTlsClient.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> ReadValues(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find(" = ");
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return values;
}

// The program with a configuration file, the guest's session file and one bot that takes a
// search at once; the guest plays over a raw TLS line connection.
class ServiceLife : public testing::Test {
protected:
    void Start(const std::string& logLevel) {
        WriteConfig(logLevel);
        server = std::make_unique<ServerProcess>(
            BRINEFLEET_SERVER_PROGRAM,
            std::vector<std::string>{"--config", config.string(), "--data-dir",
                                     (data.Path() / "server").string(), "--game-port", "0", "--account-port",
                                     "0", "--guest-session-file", guestFile.string(), "--bots", "1",
                                     "--bot-wait", "0", "--bot-pace", "0"});
        ASSERT_FALSE(server->WaitFor("brinefleet-server: ready").empty()) << server->Output();
        gamePort = std::stoi(server->WaitFor("game server on 127\\.0\\.0\\.1:(\\d+)"));
        accountPort = std::stoi(server->WaitFor("account service on https://127\\.0\\.0\\.1:(\\d+)"));
    }

    void WriteConfig(const std::string& logLevel) {
        std::ofstream(config) << "log-level = " << logLevel << "\ndrain-seconds = 20\n";
    }

    // Signs the guest in and waits for the bot's match.
    void EnterMatch() {
        const auto guest = ReadValues(guestFile);
        player = std::make_unique<RawTlsClient>(gamePort);
        ASSERT_TRUE(player->Handshake());
        ASSERT_TRUE(player->Send("AUTH " + guest.at("email") + " " + guest.at("session") +
                                 " 9999 Linux\nFIND_MATCH\n"));
        ASSERT_TRUE(ReadUntil("MATCH_FOUND"));
    }

    // Reads lines until one starts with `prefix`.
    bool ReadUntil(const std::string& prefix) {
        while (auto line = player->ReadLine(5s)) {
            if (line->rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // One account-service request, which the service logs at the information level.
    void AskTheLeaderboard() {
        RawTlsClient client(accountPort);
        ASSERT_TRUE(client.Handshake());
        ASSERT_TRUE(client.Send(FormPost("/leaderboard.php", "email=nobody&session=none", false)));
        ASSERT_TRUE(client.ReadReply());
    }

    TempFolder data;
    std::filesystem::path config = data.Path() / "server.conf";
    std::filesystem::path guestFile = data.Path() / "guest";
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<RawTlsClient> player;
    int gamePort = 0;
    int accountPort = 0;
};

TEST_F(ServiceLife, SighupKeepsTheMatchGoingAndAppliesTheNewLogLevel) {
    Start("info");
    EnterMatch();
    AskTheLeaderboard();
    ASSERT_FALSE(server->WaitFor("<6>account: POST /leaderboard.php").empty()) << server->Output();

    WriteConfig("warning");
    ::kill(server->Pid(), SIGHUP);
    ASSERT_FALSE(server->WaitFor("SIGHUP received").empty()) << server->Output();
    ASSERT_FALSE(server->WaitFor("reloaded \\(log level warning\\)").empty()) << server->Output();
    AskTheLeaderboard();

    // The match is still there: the fleet is taken and giving up ends it with a result.
    ASSERT_TRUE(player->Send("PLACE_SHIPS 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True\n"));
    EXPECT_TRUE(ReadUntil("SHIPS_PLACED"));
    ASSERT_TRUE(player->Send("GIVE_UP\n"));
    EXPECT_TRUE(ReadUntil("GAME_RESULT False"));
    EXPECT_EQ(server->StopWith(SIGTERM), 0) << server->Output();
    const std::string output = server->Output();
    const auto reload = output.find("SIGHUP received");
    EXPECT_EQ(output.find("POST /leaderboard.php", reload), std::string::npos)
        << "an information line after the level went to warning:\n"
        << output.substr(reload);
}

TEST_F(ServiceLife, SigtermLetsTheRunningMatchFinishThenExitsZero) {
    Start("info");
    EnterMatch();
    ::kill(server->Pid(), SIGTERM);
    ASSERT_FALSE(server->WaitFor("letting running matches finish").empty()) << server->Output();

    ASSERT_TRUE(player->Send("PLACE_SHIPS 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True\n"));
    EXPECT_TRUE(ReadUntil("SHIPS_PLACED")) << "the match goes on while the program drains";
    ASSERT_TRUE(player->Send("GIVE_UP\n"));
    EXPECT_TRUE(ReadUntil("GAME_RESULT False"));
    EXPECT_EQ(server->WaitForExit(), 0) << server->Output();
    EXPECT_NE(server->Output().find("every match has finished"), std::string::npos) << server->Output();
}

TEST(ServiceNotify, ReadinessAndStoppingReachTheNotifySocket) {
    TempFolder data;
    const auto path = data.Path() / "notify";
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const timeval wait{10, 0};
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto receive = [listener] {
        char message[512];
        const ssize_t count = ::recv(listener, message, sizeof message, 0);
        return count > 0 ? std::string(message, static_cast<std::size_t>(count)) : std::string();
    };

    ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
    ServerProcess server(BRINEFLEET_SERVER_PROGRAM, {"--data-dir", (data.Path() / "server").string(),
                                                     "--game-port", "0", "--account-port", "0"});
    ::unsetenv("NOTIFY_SOCKET");
    EXPECT_NE(receive().find("READY=1"), std::string::npos);
    EXPECT_FALSE(server.WaitFor("brinefleet-server: ready").empty()) << "the ready line is logged too";
    ::kill(server.Pid(), SIGTERM);
    EXPECT_NE(receive().find("STOPPING=1"), std::string::npos);
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    ::close(listener);
}

} // namespace
} // namespace bfs::test
