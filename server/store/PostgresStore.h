#pragma once

#include "server/store/SqlStore.h"

#include <memory>
#include <string>

namespace bfs {

// The store for a deployment: a PostgreSQL database (libpqxx) reached by a connection string, which
// several server processes may share. Same schema and migrations as SqliteStore.
class PostgresStore : public SqlStore {
public:
    struct Options {
        std::string connectionString; // "postgresql://..." or "host=... port=... dbname=..."
        int connections = 4;
    };

    // Connects and migrates.
    static StoreResult<std::unique_ptr<PostgresStore>> Open(const Options& options);

    // Whether a store location names PostgreSQL rather than SQLite.
    static bool IsConnectionString(const std::string& location);

private:
    explicit PostgresStore(const Options& options);
};

} // namespace bfs
