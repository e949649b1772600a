#pragma once

#include "server/store/SqlStore.h"

#include <chrono>
#include <memory>
#include <string>

namespace bfs {

// The embedded store: one SQLite file in WAL mode, so readers never wait for the writer, with a pool
// of connections to it. Several processes may open the same file.
class SqliteStore : public SqlStore {
public:
    struct Options {
        std::string path;      // the database file; created with its folder's permissions
        bool fullSync = false; // synchronous=FULL (a commit survives power loss) instead of NORMAL
        int connections = 4;
        // How long a writer waits for another's write lock before failing with Unavailable.
        std::chrono::milliseconds busyTimeout{5000};
    };

    // Opens or creates the file and migrates it.
    static StoreResult<std::unique_ptr<SqliteStore>> Open(const Options& options);

private:
    explicit SqliteStore(const Options& options);
};

} // namespace bfs
