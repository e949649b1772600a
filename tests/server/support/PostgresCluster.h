#pragma once

#include "server/support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bfs {

// A throw-away PostgreSQL server for tests: initdb and pg_ctl in a temporary folder, reachable only
// through a unix socket in that folder, stopped and deleted at the end. As root (initdb refuses root)
// the server runs as the user "nobody", which then owns the folder.
class PostgresCluster {
public:
    // Where the server binaries are (BRINEFLEET_POSTGRES_BIN, else the newest /usr/lib/postgresql/N/bin),
    // or nothing when they are not installed.
    static std::optional<std::filesystem::path> FindBinaries();

    // Off: no fsync, commits not waited for (a test's cluster dies with it). AsProduction: the
    // server's defaults, every commit flushed to disk (for measuring).
    enum class Durability { Off, AsProduction };

    // Starts a new cluster; throws std::runtime_error (with the server's log) when that fails.
    explicit PostgresCluster(const std::filesystem::path& binaries, Durability durability = Durability::Off);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A libpq connection string for a database of this cluster.
    std::string ConnectionString(const std::string& database = "postgres") const;
    // Creates an empty database with a new name and answers its name.
    std::string CreateDatabase();
    // Writes everything the server holds in memory to its files (CHECKPOINT).
    void Checkpoint();
    // The folder of the cluster's files.
    std::filesystem::path DataFolder() const { return folder_.Path() / "data"; }
    // The folders that hold one database's rows and the write-ahead log they passed through.
    std::vector<std::filesystem::path> DatabaseFolders(const std::string& database);

    // The cluster every test of this process shares, started on first use; nullptr (and a reason)
    // when the binaries are missing.
    static PostgresCluster* Shared(std::string& whyNot);

private:
    void RunTool(const std::string& tool, const std::vector<std::string>& arguments);
    void Execute(const std::string& sql);

    std::filesystem::path binaries_;
    TempFolder folder_{"brinefleet-pg"};
    int port_ = 0;
    int databases_ = 0;
    bool started_ = false;
};

} // namespace bfs
