/*
 * Checks how settings are layered, parsed and validated. Tests start from the built-in defaults,
 * lay file text, command-line arguments or single values over them, and read the result back
 * through typed getters. Text goes in as strings and is judged only when read, so a malformed
 * number shows up as the caller's fallback rather than as a failed write. Parsing and range
 * complaints go to a recording log, which the tests inspect as closely as the values: accepted
 * input must leave it empty.
 */
#include "platform/Configuration.h"
#include "BuildConfig.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace bf {
namespace {

TEST(Configuration, FileAndCommandLineOverrideTheBuildDefaults) {
    RecordingLog log;
    const std::string path = testing::TempDir() + "/brinefleet-config-test.conf";
    {
        // The inner block closes the stream, which flushes the text to disk before ApplyArguments
        // opens the same path.
        std::ofstream file(path);
        file << "# a comment\n\nserver.host = example.test \nserver.port=9000\nnot a pair\n";
    }
    auto config = Configuration::Defaults();
    // The fallback of 0 differs from 8085, so this passes only if the port really is among the
    // defaults.
    EXPECT_EQ(config.GetInt(Configuration::ServerPort, 0), 8085);

    // The file sets port 9000 and the later --set replaces it with 9001. Both options are consumed
    // along with their values; what is not recognised comes back to the caller.
    const auto rest =
        config.ApplyArguments({"--config", path, "--set", "server.port=9001", "--fullscreen"}, log);
    EXPECT_EQ(config.GetString(Configuration::ServerHost), "example.test");
    EXPECT_EQ(config.GetInt(Configuration::ServerPort, 0), 9001);
    EXPECT_EQ(rest, std::vector<std::string>{"--fullscreen"});
    EXPECT_TRUE(log.Contains("ignoring line 5"));
    std::remove(path.c_str());
}

TEST(Configuration, AByteOrderMarkDoesNotHideTheFirstKey) {
    RecordingLog log;
    auto config = Configuration::Defaults();
    // The carriage returns must go too: left in place, one would end the host name and make
    // "9002\r" a malformed port.
    config.LoadText("\xEF\xBB\xBFserver.host = bom.test\r\nserver.port = 9002\r\n", "test", log);
    EXPECT_EQ(config.GetString(Configuration::ServerHost), "bom.test");
    EXPECT_EQ(config.GetInt(Configuration::ServerPort, 0), 9002);
    EXPECT_TRUE(log.Lines().empty());
}

// The server's dialect (CLI11's reader): quoted values, [section] headers, ";" comments; and every
// line a file written before held still reads as it did.
TEST(Configuration, FilesReadInTheServersDialectAndOlderFilesReadAsBefore) {
    RecordingLog log;
    auto config = Configuration::Defaults();
    // [server] prefixes the keys below it, so "host" is read as server.host, until [default] ends
    // the prefix.
    config.LoadText("; a comment in the server's style\n"
                    "app.profile = \"two words\"\n"
                    "singleplayer.data_dir = '/home/ann/My Games'\n"
                    "account.url = \"https://h.test:8443\"   \n"
                    "[server]\n"
                    "host = sectioned.test\n"
                    "port = 9100\n"
                    "[default]\n"
                    "registration.url = https://r.test\n",
                    "test", log);
    EXPECT_EQ(config.GetString("app.profile"), "two words");
    EXPECT_EQ(config.GetString("singleplayer.data_dir"), "/home/ann/My Games");
    EXPECT_EQ(config.GetString(Configuration::AccountServiceUrl), "https://h.test:8443");
    EXPECT_EQ(config.GetString(Configuration::ServerHost), "sectioned.test");
    EXPECT_EQ(config.GetInt(Configuration::ServerPort, 0), 9100);
    EXPECT_EQ(config.GetString(Configuration::DeviceRegistrationUrl), "https://r.test");

    // Values stay verbatim after the first "=": a "#" inside a URL starts no comment, a second "="
    // splits nothing, double spaces survive, and "[::1]" is no section header because a key
    // precedes it.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> older = {
        {"singleplayer.server_args = --bot-pace 0.5 --bots  2",
         {"singleplayer.server_args", "--bot-pace 0.5 --bots  2"}},
        {"app.store_url = https://store.test/app#top", {"app.store_url", "https://store.test/app#top"}},
        {"social.google.token=dev:Ann,Bob", {"social.google.token", "dev:Ann,Bob"}},
        {"http.ca_bundle = /etc/ssl/a=b.pem", {"http.ca_bundle", "/etc/ssl/a=b.pem"}},
        {"x=", {"x", ""}},
        {"video.accelerated =", {"video.accelerated", ""}},
        {"server.host = [::1]", {"server.host", "[::1]"}},
    };
    for (const auto& [line, pair] : older) {
        auto old = Configuration::Defaults();
        old.LoadText(line + "\n", "old", log);
        EXPECT_EQ(old.Find(pair.first), pair.second) << line;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Configuration, MalformedNumbersFallBack) {
    RecordingLog log;
    auto config = Configuration::Defaults();
    config.Set(Configuration::ServerPort, "80x");
    // The whole text must be numeric. Stopping at the "x" would give 80, and the result is the
    // caller's 42, not the default port.
    EXPECT_EQ(config.GetInt(Configuration::ServerPort, 42), 42);
    config.Set(Configuration::HttpTotalTimeoutSeconds, "2.5");
    EXPECT_DOUBLE_EQ(config.GetDouble(Configuration::HttpTotalTimeoutSeconds, 0), 2.5);
    EXPECT_FALSE(config.LoadFile("/nonexistent/brinefleet.conf", log));
}

TEST(Configuration, DurationsOutsideASaneRangeAreRefusedByNameAndKeepTheDefault) {
    const char* const refused[] = {"1e300", "inf",    "-inf",   "nan",  "0",
                                   "-2",    "9.3e12", "0.0001", "soon", "3s"};
    for (const char* value : refused) {
        RecordingLog log;
        auto config = Configuration::Defaults();
        config.Set(Configuration::HttpTotalTimeoutSeconds, value);
        EXPECT_EQ(config.GetSeconds(Configuration::HttpTotalTimeoutSeconds, 30, log), 30) << value;
        // The second read returns the fallback again but adds no log line. The log and
        // configuration are new for each value, so the count of one below belongs to that value
        // alone.
        EXPECT_EQ(config.GetSeconds(Configuration::HttpTotalTimeoutSeconds, 30, log), 30) << value;
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << value << ": refused once, whatever how often it is read";
        EXPECT_NE(lines[0].find("http.total_timeout_seconds"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(value), std::string::npos) << lines[0];
    }
    RecordingLog log;
    auto config = Configuration::Defaults();
    // An empty text counts as unset: it gives the fallback of 30 without a complaint, unlike the
    // refused values above.
    for (const auto& [text, seconds] : std::vector<std::pair<std::string, double>>{
             {"0.001", 0.001}, {"2.5", 2.5}, {"3600", 3600}, {"", 30}}) {
        config.Set(Configuration::HttpTotalTimeoutSeconds, text);
        EXPECT_DOUBLE_EQ(config.GetSeconds(Configuration::HttpTotalTimeoutSeconds, 30, log), seconds) << text;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Configuration, TheApplicationVersionIsTheBuildsUnlessAUsableOneIsConfigured) {
    auto config = Configuration::Defaults();
    EXPECT_EQ(config.ApplicationVersion(), build::Version);
    const std::pair<const char*, std::string> cases[] = {
        {"2.0.1-rc1", "2.0.1-rc1"},   {"", build::Version},
        {"1.0 beta", build::Version}, // a space would add a field to the AUTH line
        {"1.0\n", build::Version},    {"1.0\t", build::Version},
    };
    // One configuration serves all cases, so the empty text following "2.0.1-rc1" also shows that
    // a refused version falls back to the build's, not to the last usable one.
    for (const auto& [configured, expected] : cases) {
        config.Set(Configuration::Version, configured);
        EXPECT_EQ(config.ApplicationVersion(), expected) << configured;
    }
}

} // namespace
} // namespace bf
