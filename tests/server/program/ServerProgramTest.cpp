/*
 * Starts the server program as a child process and checks it from outside: its output, exit
 * status, files and listening ports. Nearly every test follows one path: a temporary data folder,
 * ports left to the system, a wait for the "ready" line, checks while the program runs, then a
 * signal and an expected exit status of 0. Values read from the output are compared with the files
 * the program wrote, so what it prints and what it stores must agree. Small helpers read a first
 * line, parse "key = value" files and try a TCP connection.
 */
#include "common/InviteLink.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace bfs {
namespace {

// Returns the line without its newline, or an empty string if the file is missing or empty, so a
// comparison with a printed value then fails instead of throwing.
std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(ServerProgram, StartsPrintsItsCertificatesAndStopsCleanlyOnEitherSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Declared inside the loop, so the second signal is tried on a fresh data folder and not
        // on what the first run left.
        TempFolder data;
        const auto folder = data.Path() / "server";
        // Ports of the system's choosing: a program on this machine may hold the default ones.
        ServerProcess server(BRINEFLEET_SERVER_PROGRAM,
                             {"--data-dir", folder.string(), "--game-port", "0", "--account-port", "0"});
        ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();

        const std::string caFile =
            server.WaitFor("CA certificate for clients \\(http\\.ca_bundle\\): (\\S+)");
        EXPECT_EQ(caFile, (folder / "tls" / "ca.pem").string()) << server.Output();
        // The bracketed group is the part compared below: exactly 40 upper-case hexadecimal
        // digits, which must match the stored file letter for letter.
        const std::string thumbprint = server.WaitFor("thumbprint \\(server\\.thumbprint\\): ([0-9A-F]{40})");
        EXPECT_EQ(thumbprint, FirstLine(folder / "tls" / "server.sha1")) << server.Output();
        EXPECT_TRUE(std::filesystem::exists(folder / "brinefleet.sqlite3"));
        struct stat status {};
        stat(folder.c_str(), &status);
        // The mask drops the file type bits from st_mode and leaves the permissions: the folder
        // must be open to its owner and nobody else.
        EXPECT_EQ(status.st_mode & 0777, 0700u);

        EXPECT_EQ(server.StopWith(signal), 0) << server.Output();
        EXPECT_NE(server.Output().find("stopped"), std::string::npos) << server.Output();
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

// True if something on this machine accepts a connection on the IPv4 loopback address. Only the
// TCP connection is made, with no TLS handshake or data, so this shows that the port is listening
// and nothing about the service behind it.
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
    ServerProcess server(BRINEFLEET_SERVER_PROGRAM,
                         {"--data-dir", folder.string(), "--game-port", "0", "--account-port", "0",
                          "--client-config-file", clientConfig.string()});
    ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();

    // Not const, because the lookups below use operator[], which gives an empty string for a
    // missing key and so makes the comparison with the expected value fail.
    auto values = ReadClientConfig(clientConfig);
    const std::string gamePort = server.WaitFor("game server on 127\\.0\\.0\\.1:(\\d+)");
    EXPECT_EQ(values["server.port"], gamePort) << server.Output();
    // Port 0 was the request, so the program has to report the port it was given and not the
    // option it was started with.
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
    EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.Output();
}

// The link a player opens to join names this server's ports, its certificate's thumbprint and the CA
// it made, and is written to the data folder as printed.
TEST(ServerProgram, PrintsAndWritesAnInviteLinkWithItsPortsThumbprintAndOwnCa) {
    TempFolder data;
    const auto folder = data.Path() / "server";
    ServerProcess server(BRINEFLEET_SERVER_PROGRAM, {"--data-dir", folder.string(), "--game-port", "0",
                                                     "--account-port", "0", "--server-name", "Harbour Club"});
    ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();
    // The captured link runs up to the next white space, so the space in "Harbour Club" has to be
    // carried in some encoded form for the parsed name to come back whole.
    const std::string link = server.WaitFor("invite link \\(send it to the players; also in \\S+\\): (\\S+)");
    std::string problem;
    const auto invite = bf::InviteLink::Parse(link, &problem);
    // Has to end the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(invite) << problem << "\n" << server.Output();
    EXPECT_EQ(invite->name, "Harbour Club");
    EXPECT_EQ(invite->host, "127.0.0.1");
    EXPECT_EQ(std::to_string(invite->gamePort), server.WaitFor("game server on 127\\.0\\.0\\.1:(\\d+)"));
    EXPECT_TRUE(AcceptsTcp(invite->accountPort));
    EXPECT_EQ(invite->thumbprint, FirstLine(folder / "tls" / "server.sha1"));
    std::ifstream caFile(folder / "tls" / "ca.pem");
    // Reads the whole file, line breaks included. The PEM text is then converted to DER because
    // the link carries the certificate in that binary form.
    const std::string ca{std::istreambuf_iterator<char>(caFile), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bf::InviteLink::DerFromPem(ca), invite->caDer);
    EXPECT_EQ(FirstLine(folder / "invite-link"), link);
    EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.Output();
}

// Single-player: each start hands the same guest account a new session, in a file only its owner
// reads, and the session string stays out of the server's output.
TEST(ServerProgram, TheGuestSessionFileIsPrivateNewAtEachStartAndNeverPrinted) {
    // Both starts share this data folder, unlike in the signal test, so the second one finds the
    // account stored by the first.
    TempFolder data;
    const auto folder = data.Path() / "server";
    const auto guestFile = data.Path() / "guest";
    std::vector<std::map<std::string, std::string>> starts;
    for (int start = 0; start < 2; ++start) {
        ServerProcess server(BRINEFLEET_SERVER_PROGRAM,
                             {"--data-dir", folder.string(), "--game-port", "0", "--account-port", "0",
                              "--guest-session-file", guestFile.string(), "--guest-avatar",
                              start == 0 ? "4" : "-1"});
        ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();
        auto values = ReadClientConfig(guestFile);
        struct stat status {};
        stat(guestFile.c_str(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        // regex_match must cover the entire value, so a session shorter or longer than 64
        // lower-case hexadecimal digits fails.
        EXPECT_TRUE(std::regex_match(values["session"], std::regex("[0-9a-f]{64}"))) << values["session"];
        EXPECT_EQ(values["username"], "Guest");
        EXPECT_EQ(values["email"], "guest@localhost");
        EXPECT_EQ(values["max_seconds_per_shoot"], "20");
        // The avatar given at the first start is stored; the second start keeps it.
        EXPECT_EQ(values["avatar"], "4");
        EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.Output();
        // Searched after the program has stopped, so that lines printed during shutdown are
        // covered as well.
        EXPECT_EQ(server.Output().find(values["session"]), std::string::npos) << server.Output();
        starts.push_back(values);
    }
    // Across the two starts the session has to change while the account's points stay the same.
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
    // None of these runs reaches "ready": help exits with 0, while a port above 65535 and an
    // unreachable store end with a failure status.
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
        ServerProcess server(BRINEFLEET_SERVER_PROGRAM, c.arguments);
        // No signal is sent here; the program has to end by itself.
        const int exitCode = server.WaitForExit();
        if (c.exitCode == 0) {
            EXPECT_EQ(exitCode, 0) << server.Output();
        } else {
            // The 1 in the table stands for any positive status, so the exact failure code is left
            // open.
            EXPECT_GT(exitCode, 0) << server.Output();
        }
        EXPECT_NE(server.Output().find(c.expected), std::string::npos) << server.Output();
        // Checked for every case, although only the store case passes this password.
        EXPECT_EQ(server.Output().find("hunter2"), std::string::npos) << server.Output();
    }
}

// Started with a low soft limit on open files, the program raises it to the hard one and sizes the
// game server's connections from it.
TEST(ServerProgram, RaisesTheOpenFileLimitAndSizesTheGameConnectionsFromIt) {
    TempFolder data;
    // prlimit sets a soft limit of 200 and a hard limit of 3000, then replaces itself with the
    // server, so the process id stays the same and the later SIGTERM reaches the server directly.
    ServerProcess server("/usr/bin/prlimit",
                         {"--nofile=200:3000", "--", BRINEFLEET_SERVER_PROGRAM, "--data-dir",
                          (data.Path() / "server").string(), "--account-port", "0", "--game-port", "0"});
    ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();
    // The two limits give clearly different sizes, so the second check shows which one was used:
    // 3000 - 128 = 2872, and three quarters of that is 2154, whereas the old limit of 200 would
    // give 54.
    EXPECT_NE(server.Output().find("open-file limit raised from 200 to 3000"), std::string::npos)
        << server.Output();
    // (3000 - 128 reserved) x 3/4: the rest is left to the account service.
    EXPECT_NE(server.Output().find("up to 2154 connections (open-file limit 3000)"), std::string::npos)
        << server.Output();
    EXPECT_EQ(server.StopWith(SIGTERM), 0) << server.Output();
}

} // namespace
} // namespace bfs
