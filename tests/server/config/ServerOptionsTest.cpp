/*
 * Checks how ServerOptions turns a command line and a configuration file into a ServerConfig, and
 * that the help text, the manual page and the sample configuration name the same options. Tests go
 * through the fixture's Parse, which boils the outcome down to one number and leaves the printed
 * text in two streams holding the latest call only. Files the tests write land below the folder
 * XDG_CONFIG_HOME names, where the default configuration file is also looked for. The last test
 * reads the real packaging files instead, so it fails when options and documentation drift apart.
 */
#include "server/config/ServerOptions.h"
#include "BuildConfig.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bfs {
namespace {

// Each test gets its own XDG folders, so neither the user's files nor another test's leak in.
class ServerOptionsTest : public ::testing::Test {
protected:
    // Runs after the members are built, so both folders already have paths. The 1 makes setenv
    // replace a value left by the environment or by an earlier test in the same process.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
    }

    // Parses the arguments; answers the exit code, or -1 when the program would go on.
    int Parse(ServerOptions& options, std::vector<std::string> arguments) {
        // Takes the place of argv[0], the program's name, so that the test's own arguments start
        // at index 1 as they do in main.
        arguments.insert(arguments.begin(), "brinefleet-server");
        // The pointers refer to the strings in `arguments`, so they are gathered only after the
        // insertion, which may move them, and hold until this method returns. Unlike main's argv
        // there is no closing null pointer; the count alone marks the end.
        std::vector<const char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        // Drops the text of an earlier call, so that a test parsing in a loop sees only the
        // messages of the current case.
        out.str({});
        err.str({});
        // An empty optional means that no exit was asked for. It becomes -1 to stay distinct from
        // 0, the clean exit of --help and --version.
        return options.Parse(static_cast<int>(argv.size()), argv.data(), out, err).value_or(-1);
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const auto path = config_.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before the path is handed out.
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
    // With no --data-dir, the folder is XDG_DATA_HOME with the program's name appended.
    EXPECT_EQ(config.dataFolder, (data_.Path() / "brinefleet-server").string());
    EXPECT_EQ(config.storage.location, "sqlite");
    EXPECT_FALSE(config.storage.sqliteFullSync);
    EXPECT_FALSE(config.accounts.developmentProvider);
    EXPECT_EQ(config.game.bots, 0);
    EXPECT_DOUBLE_EQ(config.game.botWaitSeconds, 2.0);
    EXPECT_TRUE(config.tls.certificateFile.empty());
    EXPECT_TRUE(config.cluster.natsServers.empty()) << "alone unless told";
    EXPECT_EQ(options.ConfigFile(), "");
}

TEST_F(ServerOptionsTest, NatsTakesEveryNodeOfTheBusFromTheFileOrTheCommandLine) {
    // The commas split the value into two servers, while the quotes keep the store's spaces and
    // inner equals signs together. The store names a database host because a bus combined with
    // sqlite is refused, as the test of bad values shows.
    const std::string file = WriteFile("cluster.conf", "nats = nats://127.0.0.1:4222,nats://127.0.0.1:4223\n"
                                                       "store = \"host=/run/postgresql dbname=bf\"\n");
    ServerOptions options;
    ASSERT_EQ(Parse(options, {"--config", file}), -1) << err.str();
    EXPECT_EQ(options.Config().cluster.natsServers,
              (std::vector<std::string>{"nats://127.0.0.1:4222", "nats://127.0.0.1:4223"}));
}

TEST_F(ServerOptionsTest, TheDefaultFileIsReadAndTheCommandLineWins) {
    // Written to the default place, so it is found without --config.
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
    EXPECT_EQ(options.ConfigFile(), (config_.Path() / "brinefleet-server/server.conf").string());
}

TEST_F(ServerOptionsTest, BadValuesStopTheProgramWithAReason) {
    // The key lacks its dash: an unknown key in a file must be an error, not be skipped silently.
    const std::string misspelt = WriteFile("misspelt.conf", "gameport = 9000\n");
    // The file exists, so the case using it cannot fail merely because the path is missing.
    const std::string existing = WriteFile("cert.pem", "not really a certificate");
    // Some cases fail only as a combination: a timer that appears after 30 seconds contradicts a
    // shot limit of 20. The two --nats cases split their causes: the first has a well-formed
    // address but an sqlite store, the second a database host but an address without its scheme.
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
        {"--nats", "nats://127.0.0.1:4222", "--store", "sqlite"},
        {"--nats", "127.0.0.1:4222", "--store", "host=/tmp dbname=x"},
    };
    for (const auto& arguments : cases) {
        // A new object for each case, so that no value from the previous one carries over.
        ServerOptions options;
        // Above 0 rules out both -1, where the program would go on, and 0, a clean exit.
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
                             "--version",
                             "--config"}) {
        EXPECT_NE(out.str().find(name), std::string::npos) << name;
    }
}

TEST_F(ServerOptionsTest, VersionPrintsTheBuildsVersionAndExitsCleanly) {
    ServerOptions options;
    EXPECT_EQ(Parse(options, {"--version"}), 0);
    EXPECT_EQ(out.str(), std::string("brinefleet-server ") + bf::build::Version + "\n");
}

// The user's own file wins; the installed one stands in only when the user has none.
TEST_F(ServerOptionsTest, TheInstalledFileIsReadWhenTheUserHasNone) {
    // The folder is etc beside the program's bin, so /opt/bf/bin leads to /opt/bf/etc. A program
    // in /usr/bin is the exception and uses /etc, not /usr/etc.
    EXPECT_EQ(ServerOptions::SystemConfigFile("/usr/bin/brinefleet-server"),
              "/etc/brinefleet-server/server.conf");
    EXPECT_EQ(ServerOptions::SystemConfigFile("/opt/bf/bin/brinefleet-server"),
              "/opt/bf/etc/brinefleet-server/server.conf");

    const std::string user = (config_.Path() / "brinefleet-server/server.conf").string();
    const std::string system = WriteFile("etc/server.conf", "game-port = 9002\n");
    EXPECT_EQ(ServerOptions::DefaultConfigFile(user, system), system);
    // With neither file present the answer is still a path, the user's.
    EXPECT_EQ(ServerOptions::DefaultConfigFile(user, system + ".missing"), user);
    WriteFile("brinefleet-server/server.conf", "game-port = 9003\n");
    EXPECT_EQ(ServerOptions::DefaultConfigFile(user, system), user);
}

// A file that cannot be opened gives an empty text and no error; the manual's checks then fail
// name by name, and the sample's count stays at 0.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The options --help lists, "--name" each.
std::vector<std::string> OptionNames(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find("--");
        // Keeps a line only if nothing but blanks, commas, dashes and the letter h precedes the
        // first "--". So "  -h,--help" counts, while a description reading "see --store" does not.
        // An option with another short letter would need that letter added here.
        if (start == std::string::npos || line.find_first_not_of(" ,-h") < start) {
            continue;
        }
        // Without a blank or equals sign, `end` is npos and substr simply runs to the end of the
        // line.
        const auto end = line.find_first_of(" =", start);
        names.push_back(line.substr(start, end - start));
    }
    return names;
}

// The manual page and the sample configuration go with the program: an option added, renamed or
// removed must show there too (packaging/brinefleet-server.1, packaging/server.conf).
TEST_F(ServerOptionsTest, TheManualPageAndTheSampleConfigurationMatchTheOptions) {
    ServerOptions options;
    const std::string help = options.Help();
    const auto names = OptionNames(help);
    // Guards the loop below, which would pass without checking anything if the help's layout
    // changed and no names were found.
    ASSERT_GT(names.size(), 30u) << help;

    // In troff every dash of an option is written \-.
    const std::string manual = ReadText(BRINEFLEET_PACKAGING_DIR "/brinefleet-server.1");
    for (const std::string& name : names) {
        std::string troff;
        for (const char c : name) {
            troff += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        // The name stands whole: not the start of a longer option's name.
        bool found = false;
        // An occurrence that is only the start of a longer name does not settle the matter; the
        // search resumes one character further on until a whole one turns up.
        for (auto at = manual.find(troff); at != std::string::npos && !found;
             at = manual.find(troff, at + 1)) {
            // A name that ends the file counts as followed by a line break, which also avoids
            // reading past the text.
            const char next = at + troff.size() < manual.size() ? manual[at + troff.size()] : '\n';
            found = next == ' ' || next == '\n' || next == '"';
        }
        EXPECT_TRUE(found) << name << " is not described in packaging/brinefleet-server.1";
    }

    // The sample parses as it stands, and every key it shows (commented out) is an option.
    const std::string sample = BRINEFLEET_PACKAGING_DIR "/server.conf";
    ASSERT_EQ(Parse(options, {"--config", sample}), -1) << err.str();
    std::istringstream lines(ReadText(sample));
    int keys = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find(" = ");
        // Accepts "# game-port = 8085": the first blank after the marker, at index 11, is the one
        // that opens " = ". A prose line such as "# the port = 8085" has an earlier blank and is
        // passed over.
        if (line.rfind("# ", 0) != 0 || equals == std::string::npos || line.find(' ', 2) != equals) {
            continue;
        }
        ++keys;
        // The key starts at index 2, after "# ", so its length is `equals` less 2: 11 - 2 gives
        // the 9 letters of game-port.
        const std::string name = "--" + line.substr(2, equals - 2);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " in packaging/server.conf is not an option";
    }
    // Shows that the filter above still recognises the sample's lines; otherwise a change of its
    // format would leave nothing checked.
    EXPECT_GT(keys, 20);
}

} // namespace
} // namespace bfs
