#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace bfs {
namespace {

using Clock = std::chrono::steady_clock;

// brinefleet-server run as its own process with private XDG folders; its standard output and error
// are collected together.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), BRINEFLEET_SERVER_PROGRAM);
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        const std::string config = "XDG_CONFIG_HOME=" + (home_.Path() / "config").string();
        const std::string data = "XDG_DATA_HOME=" + (home_.Path() / "data").string();
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            putenv(const_cast<char*>(config.c_str()));
            putenv(const_cast<char*>(data.c_str()));
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        output_ = pipeFds[0];
    }

    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // Reads output until `pattern` matches it (answers its first group or the whole match) or the
    // time runs out (answers empty text).
    std::string WaitFor(const std::string& pattern,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const std::regex expression(pattern);
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            std::smatch match;
            if (std::regex_search(output, match, expression)) {
                return match.size() > 1 ? match[1].str() : match[0].str();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                return {};
            }
        }
    }

    // Sends a signal and answers the exit code (-1 when it did not end in time or ended by a signal).
    int StopWith(int signal) {
        kill(pid_, signal);
        return WaitForExit();
    }

    int WaitForExit() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                while (ReadSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ReadSome(20);
        }
        return -1;
    }

    std::string output;

private:
    bool ReadSome(int timeoutMs) {
        pollfd poller{output_, POLLIN, 0};
        if (poll(&poller, 1, timeoutMs) <= 0) {
            return timeoutMs > 0; // nothing yet, but still time: keep waiting
        }
        char buffer[4096];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    TempFolder home_{"brinefleet-home"};
    pid_t pid_ = -1;
    int output_ = -1;
};

std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(ServerProgram, StartsPrintsItsCertificatesAndStopsCleanlyOnEitherSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempFolder data;
        const auto folder = data.Path() / "server";
        ServerProcess server({"--data-dir", folder.string()});
        ASSERT_FALSE(server.WaitFor("ready").empty()) << server.output;

        const std::string caFile =
            server.WaitFor("CA certificate for clients \\(http\\.ca_bundle\\): (\\S+)");
        EXPECT_EQ(caFile, (folder / "tls" / "ca.pem").string()) << server.output;
        const std::string thumbprint = server.WaitFor("thumbprint \\(server\\.thumbprint\\): ([0-9A-F]{40})");
        EXPECT_EQ(thumbprint, FirstLine(folder / "tls" / "server.sha1")) << server.output;
        EXPECT_TRUE(std::filesystem::exists(folder / "brinefleet.sqlite3"));
        struct stat status {};
        stat(folder.c_str(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0700u);

        EXPECT_EQ(server.StopWith(signal), 0) << server.output;
        EXPECT_NE(server.output.find("stopped"), std::string::npos) << server.output;
    }
}

// The key = value lines of a client configuration file.
std::map<std::string, std::string> ReadClientConfig(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find(" = ");
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return values;
}

bool AcceptsTcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

TEST(ServerProgram, OnPortZeroWritesAClientConfigurationWithThePortsItChose) {
    TempFolder data;
    const auto folder = data.Path() / "server";
    const auto clientConfig = data.Path() / "client.conf";
    ServerProcess server({"--data-dir", folder.string(), "--game-port", "0", "--account-port", "0",
                          "--client-config-file", clientConfig.string()});
    ASSERT_FALSE(server.WaitFor("ready").empty()) << server.output;

    auto values = ReadClientConfig(clientConfig);
    const std::string gamePort = server.WaitFor("game server on 127\\.0\\.0\\.1:(\\d+)");
    EXPECT_EQ(values["server.port"], gamePort) << server.output;
    EXPECT_NE(gamePort, "0");
    EXPECT_TRUE(AcceptsTcp(std::stoi(values["server.port"])));
    EXPECT_EQ(values["server.host"], "127.0.0.1");
    EXPECT_EQ(values["server.thumbprint"], FirstLine(folder / "tls" / "server.sha1"));
    EXPECT_EQ(values["http.ca_bundle"], (folder / "tls" / "ca.pem").string());
    const std::string accountPrefix = "https://127.0.0.1:";
    ASSERT_EQ(values["account.url"].rfind(accountPrefix, 0), 0u) << values["account.url"];
    const int accountPort = std::stoi(values["account.url"].substr(accountPrefix.size()));
    EXPECT_NE(accountPort, 0);
    EXPECT_TRUE(AcceptsTcp(accountPort));
    EXPECT_EQ(values["registration.url"], values["account.url"]);
    EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.output;
}

// Single-player: each start hands the same guest account a new session, in a file only its owner
// reads, and the session string stays out of the server's output.
TEST(ServerProgram, TheGuestSessionFileIsPrivateNewAtEachStartAndNeverPrinted) {
    TempFolder data;
    const auto folder = data.Path() / "server";
    const auto guestFile = data.Path() / "guest";
    std::vector<std::map<std::string, std::string>> starts;
    for (int start = 0; start < 2; ++start) {
        ServerProcess server({"--data-dir", folder.string(), "--game-port", "0", "--account-port", "0",
                              "--guest-session-file", guestFile.string(), "--guest-avatar",
                              start == 0 ? "4" : "-1"});
        ASSERT_FALSE(server.WaitFor("ready").empty()) << server.output;
        auto values = ReadClientConfig(guestFile);
        struct stat status {};
        stat(guestFile.c_str(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(std::regex_match(values["session"], std::regex("[0-9a-f]{64}"))) << values["session"];
        EXPECT_EQ(values["username"], "Guest");
        EXPECT_EQ(values["email"], "guest@localhost");
        EXPECT_EQ(values["max_seconds_per_shoot"], "20");
        // The avatar given at the first start is stored; the second start keeps it.
        EXPECT_EQ(values["avatar"], "4");
        EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.output;
        EXPECT_EQ(server.output.find(values["session"]), std::string::npos) << server.output;
        starts.push_back(values);
    }
    EXPECT_NE(starts[0]["session"], starts[1]["session"]);
    EXPECT_EQ(starts[0]["points"], starts[1]["points"]);
}

TEST(ServerProgram, HelpAndBadConfigurationEndTheProgramAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode; // 0 or "not 0"
        const char* expected;
    };
    TempFolder data;
    const std::vector<Case> cases = {
        {{"--help"}, 0, "--game-port"},
        {{"--game-port", "99999"}, 1, "game-port"},
        // A store that cannot be reached: the message names the store, never the connection string.
        {{"--data-dir", data.Path().string(), "--store",
          "host=/nonexistent port=1 dbname=x password=hunter2"},
         1,
         "cannot open the store"},
    };
    for (const Case& c : cases) {
        ServerProcess server(c.arguments);
        const int exitCode = server.WaitForExit();
        if (c.exitCode == 0) {
            EXPECT_EQ(exitCode, 0) << server.output;
        } else {
            EXPECT_GT(exitCode, 0) << server.output;
        }
        EXPECT_NE(server.output.find(c.expected), std::string::npos) << server.output;
        EXPECT_EQ(server.output.find("hunter2"), std::string::npos) << server.output;
    }
}

} // namespace
} // namespace bfs
