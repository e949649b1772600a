#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace bfs {
namespace {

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
        ServerProcess server(BRINEFLEET_SERVER_PROGRAM, {"--data-dir", folder.string()});
        ASSERT_FALSE(server.WaitFor("ready").empty()) << server.Output();

        const std::string caFile =
            server.WaitFor("CA certificate for clients \\(http\\.ca_bundle\\): (\\S+)");
        EXPECT_EQ(caFile, (folder / "tls" / "ca.pem").string()) << server.Output();
        const std::string thumbprint = server.WaitFor("thumbprint \\(server\\.thumbprint\\): ([0-9A-F]{40})");
        EXPECT_EQ(thumbprint, FirstLine(folder / "tls" / "server.sha1")) << server.Output();
        EXPECT_TRUE(std::filesystem::exists(folder / "brinefleet.sqlite3"));
        struct stat status {};
        stat(folder.c_str(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0700u);

        EXPECT_EQ(server.StopWith(signal), 0) << server.Output();
        EXPECT_NE(server.Output().find("stopped"), std::string::npos) << server.Output();
    }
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
        ServerProcess server(BRINEFLEET_SERVER_PROGRAM, c.arguments);
        const int exitCode = server.WaitForExit();
        if (c.exitCode == 0) {
            EXPECT_EQ(exitCode, 0) << server.Output();
        } else {
            EXPECT_GT(exitCode, 0) << server.Output();
        }
        EXPECT_NE(server.Output().find(c.expected), std::string::npos) << server.Output();
        EXPECT_EQ(server.Output().find("hunter2"), std::string::npos) << server.Output();
    }
}

} // namespace
} // namespace bfs
