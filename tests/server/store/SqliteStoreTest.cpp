/*
 * Covers what is particular to the SQLite store: writers queueing on one shared file, the journal
 * mode and integrity of that file, and how OpenStore picks the file and reports a location it
 * cannot use. The first two tests take their file from SqliteBackend, the last one hands OpenStore
 * a folder of its own.
 */
#include "server/store/StoreBackends.h"

#include "server/store/Store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace bfs {
namespace {

const StoreTime T0{std::chrono::seconds(1'800'000'000)};

// Two stores on one file stand for two server processes; each writes from several threads at once.
// Every write must land: the busy timeout and BEGIN IMMEDIATE make writers queue instead of failing.
TEST(SqliteStore, ConcurrentWritersFromTwoStoresAllLand) {
    SqliteBackend backend;
    std::unique_ptr<SqlStore> stores[2] = {backend.Open(), backend.Open()};
    ASSERT_TRUE(stores[0] && stores[1]);
    constexpr int ThreadsPerStore = 3;
    constexpr int AccountsPerThread = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s) {
        for (int t = 0; t < ThreadsPerStore; ++t) {
            threads.emplace_back([&, s, t] {
                for (int i = 0; i < AccountsPerThread; ++i) {
                    const std::string name =
                        "p" + std::to_string(s) + "-" + std::to_string(t) + "-" + std::to_string(i);
                    // Store, thread and counter make each name unique, such as "p1-2-39", so a
                    // failure cannot come from a name clash.
                    NewAccount account{name + "@sea", name, "hash", 0, false, ProviderIdentity{"dev", name}};
                    auto created = stores[s]->CreateAccount(account, T0);
                    // The session is tried only when the account was created, since it needs the
                    // account's id; either failure counts once.
                    if (!created || !stores[s]->CreateSession(
                                        {"d-" + name, created->id, T0, T0 + std::chrono::hours(1)})) {
                        ++failures;
                    }
                }
            });
        }
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    constexpr int Total = 2 * ThreadsPerStore * AccountsPerThread;
    // 2 * 3 * 40 makes 240 accounts. The limit of 250 leaves room for surplus rows to show, and
    // the second store must also see what the first one wrote.
    EXPECT_EQ(stores[1]->Leaderboard(Total + 10, BotAccounts::Include)->size(),
              static_cast<std::size_t>(Total));
    EXPECT_TRUE(stores[0]->FindLiveSession("d-p1-2-39", T0).Ok());
}

// The file is a WAL database that passes SQLite's own integrity check after use.
TEST(SqliteStore, FileIsInWalModeAndIntact) {
    SqliteBackend backend;
    auto store = backend.Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->CreateAccount({"a@sea", "A", "h", 0, false, {}}, T0).Ok());
    // Closes the store before the file is opened again directly through SQLite.
    store.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backend.File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Returns the first column of the first row, or an empty text when the query fails, which then
    // fails the comparison.
    auto single = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(single("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    sqlite3_close(db);
}

TEST(SqliteStore, OpenStoreNamesTheFileInTheDataFolderAndRefusesUnknownLocations) {
    TempFolder folder;
    StoreSettings settings;
    settings.dataFolder = folder.Path().string();
    auto opened = OpenStore(settings);
    ASSERT_TRUE(opened.Ok()) << opened.Detail();
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "brinefleet.sqlite3"));

    // The folder is still the one that just worked, so the refusal can come only from the
    // location.
    settings.location = "mysql";
    EXPECT_EQ(OpenStore(settings).Error(), StoreError::Unavailable);
    settings.location = "sqlite";
    settings.dataFolder = (folder.Path() / "missing" / "deeper").string();
    EXPECT_EQ(OpenStore(settings).Error(), StoreError::Unavailable);
}

} // namespace
} // namespace bfs
