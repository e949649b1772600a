/*
 * Chooses the database by the location setting and opens it, handing back either kind behind the
 * common Store interface. The connection string test comes first; after it only the exact word
 * "sqlite" is accepted, so a misspelt location is an error and not a new, empty database.
 */
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/store/Store.h"

namespace bfs {

StoreResult<std::unique_ptr<Store>> OpenStore(const StoreSettings& settings) {
    if (PostgresStore::IsConnectionString(settings.location)) {
        auto opened = PostgresStore::Open({settings.location, settings.connections});
        // The result types differ, so error and detail are carried over by hand.
        if (!opened) {
            return {opened.Error(), opened.Detail()};
        }
        return std::unique_ptr<Store>(std::move(*opened));
    }
    if (settings.location != "sqlite") {
        return {StoreError::Unavailable, "the store is \"sqlite\" or a PostgreSQL connection string"};
    }
    SqliteStore::Options options;
    options.path = settings.dataFolder + "/brinefleet.sqlite3";
    options.fullSync = settings.sqliteFullSync;
    options.connections = settings.connections;
    auto opened = SqliteStore::Open(options);
    if (!opened) {
        return {opened.Error(), opened.Detail()};
    }
    return std::unique_ptr<Store>(std::move(*opened));
}

} // namespace bfs
