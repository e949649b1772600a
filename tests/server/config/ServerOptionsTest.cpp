#include "server/config/ServerOptions.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bfs {
namespace {

// Each test gets its own XDG folders, so neither the user's files nor another test's leak in.
class ServerOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
    }

    // Parses the arguments; answers the exit code, or -1 when the program would go on.
    int Parse(ServerOptions& options, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "brinefleet-server");
        std::vector<const char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        out.str({});
        err.str({});
        return options.Parse(static_cast<int>(argv.size()), argv.data(), out, err).value_or(-1);
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const auto path = config_.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    TempFolder config_{"brinefleet-config"};
    TempFolder data_{"brinefleet-data"};
    std::ostringstream out, err;
};

TEST_F(ServerOptionsTest, DefaultsServeLocalPlay) {
    ServerOptions options;
    ASSERT_EQ(Parse(options, {}), -1) << err.str();
    const ServerConfig& config = options.Config();
    EXPECT_EQ(config.network.listenAddress, "127.0.0.1");
    EXPECT_EQ(config.network.gamePort, 8085);
    EXPECT_EQ(config.dataFolder, (data_.Path() / "brinefleet-server").string());
    EXPECT_EQ(config.storage.location, "sqlite");
    EXPECT_FALSE(config.storage.sqliteFullSync);
    EXPECT_FALSE(config.accounts.developmentProvider);
    EXPECT_EQ(config.game.bots, 0);
    EXPECT_DOUBLE_EQ(config.game.botWaitSeconds, 2.0);
    EXPECT_TRUE(config.tls.certificateFile.empty());
}

TEST_F(ServerOptionsTest, TheDefaultFileIsReadAndTheCommandLineWins) {
    WriteFile("brinefleet-server/server.conf", "# local test server\n"
                                               "game-port = 9001\n"
                                               "account-port = 9443\n"
                                               "store = \"host=/tmp/pg port=5433 dbname=brinefleet\"\n"
                                               "sqlite-full-sync = true\n"
                                               "dev-provider = true\n"
                                               "bots = 3\n"
                                               "bot-wait = 0.5\n"
                                               "max-seconds-per-shoot = 25\n"
                                               "smtp-from = \"Brinefleet Harbour <harbour@example.org>\"\n");
    ServerOptions options;
    ASSERT_EQ(Parse(options, {"--game-port", "9100", "--data-dir", "/srv/brinefleet"}), -1) << err.str();
    const ServerConfig& config = options.Config();
    EXPECT_EQ(config.network.gamePort, 9100);
    EXPECT_EQ(config.network.accountPort, 9443);
    EXPECT_EQ(config.storage.location, "host=/tmp/pg port=5433 dbname=brinefleet");
    EXPECT_TRUE(config.storage.sqliteFullSync);
    EXPECT_TRUE(config.accounts.developmentProvider);
    EXPECT_EQ(config.game.bots, 3);
    EXPECT_DOUBLE_EQ(config.game.botWaitSeconds, 0.5);
    EXPECT_EQ(config.timers.maxSecondsPerShoot, 25);
    EXPECT_EQ(config.mail.from, "Brinefleet Harbour <harbour@example.org>");
    EXPECT_EQ(config.dataFolder, "/srv/brinefleet");
}

TEST_F(ServerOptionsTest, BadValuesStopTheProgramWithAReason) {
    const std::string misspelt = WriteFile("misspelt.conf", "gameport = 9000\n");
    const std::string existing = WriteFile("cert.pem", "not really a certificate");
    const std::vector<std::vector<std::string>> cases = {
        {"--game-port", "70000"},
        {"--bots", "-1"},
        {"--elo-k", "0"},
        {"--points-min", "3000"},
        {"--seconds-before-shooting-timer-appears", "30", "--max-seconds-per-shoot", "20"},
        {"--cert-file", existing},
        {"--ca-file", "/nonexistent/ca.pem"},
        {"--config", misspelt},
        {"--no-such-option"},
        {"--public-url", "http://games.example"},
        {"--public-url", "https://games.example/?x"},
    };
    for (const auto& arguments : cases) {
        ServerOptions options;
        EXPECT_GT(Parse(options, arguments), 0) << arguments.front();
        EXPECT_FALSE(err.str().empty()) << arguments.front();
    }
}

TEST_F(ServerOptionsTest, HelpListsEveryOptionAndExitsCleanly) {
    ServerOptions options;
    EXPECT_EQ(Parse(options, {"--help"}), 0);
    for (const char* name : {"--listen",
                             "--account-port",
                             "--game-port",
                             "--data-dir",
                             "--store",
                             "--sqlite-full-sync",
                             "--dev-provider",
                             "--min-client-version",
                             "--client-store-url",
                             "--max-seconds-per-shoot",
                             "--max-seconds-for-placement",
                             "--seconds-before-shooting-timer-appears",
                             "--seconds-before-placement-timer-appears",
                             "--bots",
                             "--bot-wait",
                             "--elo-k",
                             "--points-min",
                             "--points-max",
                             "--cert-file",
                             "--key-file",
                             "--ca-file",
                             "--smtp-url",
                             "--smtp-user",
                             "--smtp-password",
                             "--smtp-from",
                             "--config"}) {
        EXPECT_NE(out.str().find(name), std::string::npos) << name;
    }
}

} // namespace
} // namespace bfs
