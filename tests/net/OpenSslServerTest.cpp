#include "net/NetworkClient.h"
#include "platform/headless/RecordingLog.h"
#include "support/NetworkClientSpy.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace bf {
namespace {

using namespace std::chrono_literals;

// "openssl s_server" as a child process: what it prints is read from a pipe, what is written to its
// standard input it sends to the client as TLS data.
class OpenSslServer {
public:
    OpenSslServer(const std::string& certificatePath, const std::string& keyPath) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) < 0 || ::pipe2(fromChild, O_CLOEXEC) < 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDERR_FILENO);
        // Port 0: the server picks a free port and prints it in its ACCEPT line.
        std::vector<std::string> arguments = {"openssl",       "s_server", "-accept", "127.0.0.1:0", "-cert",
                                              certificatePath, "-key",     keyPath,   "-naccept",    "1"};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int result = ::posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        if (result != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start openssl s_server");
        }
    }

    ~OpenSslServer() {
        ::close(input_);
        ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the output matches; returns the first group of the match, or "" at the deadline.
    std::string WaitForOutput(const std::regex& pattern, std::chrono::milliseconds timeout = 5000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::smatch match;
        while (!std::regex_search(output, match, pattern)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char buffer[4096];
            const ssize_t count = ::read(output_, buffer, sizeof buffer);
            if (count <= 0) {
                return {};
            }
            output.append(buffer, static_cast<std::size_t>(count));
        }
        return match.size() > 1 ? match[1].str() : match[0].str();
    }

    // Types a line into the server, which sends it to the client.
    void Type(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
    }

    // Ends the server process (its socket closes with it).
    void Kill() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string output; // everything printed so far

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

TEST(NetworkClientWithOpenSslServer, ExchangesLinesWithAForeignTlsImplementation) {
    const auto& certificate = TlsTestServer::TestCertificate();
    const std::string directory = testing::TempDir();
    const std::string certificatePath = directory + "/brinefleet-s_server-cert.pem";
    const std::string keyPath = directory + "/brinefleet-s_server-key.pem";
    std::ofstream(certificatePath) << certificate.certificatePem;
    std::ofstream(keyPath) << certificate.privateKeyPem;

    OpenSslServer server(certificatePath, keyPath);
    const std::string port = server.WaitForOutput(std::regex("ACCEPT 127\\.0\\.0\\.1:([0-9]+)"));
    ASSERT_FALSE(port.empty()) << server.output;

    RecordingLog log;
    NetworkClient client(NetworkClient::Options{"127.0.0.1", std::stoi(port), certificate.thumbprint, 5000ms},
                         log);
    NetworkClientSpy spy(client);

    client.SendMessage("AUTH someone@example.test 0.1.0 ios");
    // s_server prints what it receives as it stands: the mark directly ahead of the first line.
    EXPECT_FALSE(server
                     .WaitForOutput(std::regex("\xEF\xBB\xBF"
                                               "AUTH someone@example\\.test 0\\.1\\.0 ios\n"))
                     .empty())
        << server.output;

    server.Type("MATCH_FOUND bob 3 120");
    ASSERT_TRUE(spy.WaitForLines(1));
    const auto line = spy.Lines().front();
    EXPECT_EQ(line.Command(), "MATCH_FOUND");
    EXPECT_EQ(line.arguments(), (std::vector<std::string>{"bob", "3", "120"}));

    server.Kill();
    // The server's end is reported in one of the two orders, "?" last in both.
    EXPECT_TRUE(spy.WaitForNotice("?")) << testing::PrintToString(spy.Notices());
    EXPECT_EQ(spy.Notices().back(), "?") << testing::PrintToString(spy.Notices());
    std::remove(certificatePath.c_str());
    std::remove(keyPath.c_str());
}

} // namespace
} // namespace bf
