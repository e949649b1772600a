#include "platform/SecretServiceCredentialStore.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace bf {
namespace {

namespace fs = std::filesystem;

std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(20);
}

// Each test stores under a schema of its own, so tests running side by side in the one keyring
// never see each other's items.
SecretServiceCredentialStore::Options TestOptions() {
    SecretServiceCredentialStore::Options options;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    options.schemaName =
        "org.brinefleet.Test." + std::string(test->name()) + "." + std::to_string(::getpid());
    options.loadTimeout = std::chrono::seconds(20);
    return options;
}

// These tests write to the keyring they reach, so they run only in the private one that
// scripts/with-test-session starts.
class SecretServiceCredentialStoreTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("BRINEFLEET_TEST_KEYRING")) {
            GTEST_SKIP() << "needs the private keyring of scripts/with-test-session";
        }
    }
    RecordingLog log;
};

TEST_F(SecretServiceCredentialStoreTest, AValueSetIsReadAtOnceAndByTheNextRun) {
    const auto options = TestOptions();
    const std::string password = "s3cret wörd ⚓";
    {
        SecretServiceCredentialStore store(log, options);
        EXPECT_EQ(store.Get("password"), std::nullopt);
        store.Set("password", "first");
        store.Set("password", password); // replaces the queued "first"
        store.Set("loginToken", "");     // log-out writes empty text; it is a value, not absence
        EXPECT_EQ(store.Get("password"), password) << "a read right after a write sees it";
        EXPECT_EQ(store.Get("loginToken"), "");
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
    }

    SecretServiceCredentialStore nextRun(log, options);
    EXPECT_EQ(nextRun.Get("password"), password);
    EXPECT_EQ(nextRun.Get("loginToken"), "");
    EXPECT_EQ(nextRun.Get("Password"), std::nullopt); // keys are case-sensitive

    auto otherOptions = options;
    otherOptions.schemaName += ".other";
    SecretServiceCredentialStore otherSchema(log, otherOptions);
    EXPECT_EQ(otherSchema.Get("password"), std::nullopt) << "only items of the store's own schema are read";

    EXPECT_FALSE(log.Contains("could not"));
    EXPECT_FALSE(log.Contains("no Secret Service"));
    EXPECT_FALSE(log.Contains(password));
    EXPECT_FALSE(log.Contains("first"));
}

TEST_F(SecretServiceCredentialStoreTest, DestructionStoresTheWritesStillQueued) {
    const auto options = TestOptions();
    {
        SecretServiceCredentialStore store(log, options);
        for (int i = 0; i < 20; ++i) {
            store.Set("loginToken", "token-" + std::to_string(i));
            store.Set("key " + std::to_string(i % 3), "value " + std::to_string(i));
        }
    }
    SecretServiceCredentialStore nextRun(log, options);
    EXPECT_EQ(nextRun.Get("loginToken"), "token-19");
    EXPECT_EQ(nextRun.Get("key 0"), "value 18");
    EXPECT_EQ(nextRun.Get("key 1"), "value 19");
    EXPECT_EQ(nextRun.Get("key 2"), "value 17");
}

TEST_F(SecretServiceCredentialStoreTest, StoredValuesArrivingLateFillInOnlyKeysNotSetInThisRun) {
    auto options = TestOptions();
    {
        SecretServiceCredentialStore store(log, options);
        store.Set("loginToken", "stored");
        store.Set("username", "stored name");
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
    }
    // Construction does not wait for the reading, so the Set below usually comes before it.
    options.loadTimeout = std::chrono::milliseconds(0);
    SecretServiceCredentialStore store(log, options);
    store.Set("loginToken", "newer");
    ASSERT_TRUE(store.WaitForWrites(Deadline())); // also waits for the reading
    EXPECT_EQ(store.Get("loginToken"), "newer");
    EXPECT_EQ(store.Get("username"), "stored name");
}

// Runs in a child process of its own (a fresh exec of this test program), so libsecret first
// connects there, with the session bus address pointing at a socket that does not exist.
void RunWithoutASecretService() {
    const fs::path home = fs::temp_directory_path() / ("brinefleet-no-service-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-such-socket").string()).c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // Would make libsecret's password functions keep secrets in a file; the store must not.
    ::setenv("SECRET_BACKEND", "file", 1);

    std::string failures;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            failures += std::string(what) + "\n";
        }
    };
    const std::string secret = "hunter2-do-not-log";
    RecordingLog log;
    {
        SecretServiceCredentialStore store(log, SecretServiceCredentialStore::Options{});
        store.Set("password", secret);
        check(store.Get("password") == secret, "a read after the write sees the value for this run");
        check(store.WaitForWrites(Deadline()), "the failed write finishes");
    }
    check(log.Contains("no Secret Service reachable"), "says the service is not reachable");
    check(log.Contains("\"password\" was not stored"), "says which key was not stored");
    check(!log.Contains(secret), "never logs the value");
    check(fs::is_empty(home), "writes no file anywhere in the home directory");
    {
        SecretServiceCredentialStore nextRun(log, SecretServiceCredentialStore::Options{});
        check(nextRun.Get("password") == std::nullopt, "the next run has nothing");
    }
    fs::remove_all(home);

    for (const auto& line : log.Lines()) {
        std::fprintf(stderr, "log: %s\n", line.c_str());
    }
    std::fprintf(stderr, "%s", failures.c_str());
    std::fflush(stderr);
    std::_Exit(failures.empty() ? 0 : 1);
}

TEST(SecretServiceCredentialStoreWithoutService, StoresNothingLogsItAndKeepsTheValueForThisRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithoutASecretService(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace bf
