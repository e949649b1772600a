#pragma once

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/support/PostgresCluster.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bfs {

// Each store test runs once per backend. A backend makes a fresh, empty database for its test and
// opens stores on it (several, to act as several servers), and says where its bytes lie on disk.

class SqliteBackend {
public:
    static constexpr const char* Name = "Sqlite";

    // Nothing to prepare; answers an empty text when the backend can run.
    std::string Unavailable() { return {}; }

    std::unique_ptr<SqlStore> Open() {
        SqliteStore::Options options;
        options.path = File().string();
        auto opened = SqliteStore::Open(options);
        EXPECT_TRUE(opened.Ok()) << opened.Detail();
        return opened ? std::move(*opened) : nullptr;
    }

    // Everything SQLite writes: the database and its write-ahead log.
    std::vector<std::filesystem::path> Files() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            files.push_back(entry.path());
        }
        return files;
    }

    std::filesystem::path File() const { return folder_.Path() / "brinefleet.sqlite3"; }

private:
    TempFolder folder_{"brinefleet-store"};
};

class PostgresBackend {
public:
    static constexpr const char* Name = "Postgres";

    std::string Unavailable() {
        std::string whyNot;
        try {
            cluster_ = PostgresCluster::Shared(whyNot);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the test PostgreSQL cluster did not start: " << error.what();
            return "no cluster";
        }
        if (!cluster_) {
            return whyNot;
        }
        database_ = cluster_->CreateDatabase();
        return {};
    }

    std::unique_ptr<SqlStore> Open() {
        auto opened = PostgresStore::Open({cluster_->ConnectionString(database_), 4});
        EXPECT_TRUE(opened.Ok()) << opened.Detail();
        return opened ? std::move(*opened) : nullptr;
    }

    // The files of this test's database and the write-ahead log, after the server has written out
    // what it holds in memory.
    std::vector<std::filesystem::path> Files() {
        cluster_->Checkpoint();
        std::vector<std::filesystem::path> files;
        for (const auto& folder : cluster_->DatabaseFolders(database_)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        }
        return files;
    }

private:
    PostgresCluster* cluster_ = nullptr;
    std::string database_;
};

struct BackendNames {
    template <typename T> static std::string GetName(int) { return T::Name; }
};

} // namespace bfs
