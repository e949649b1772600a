#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace bfs {

namespace {

SqlError ErrorFrom(sqlite3* db, int code) {
    const int extended = sqlite3_extended_errcode(db);
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
        return SqlError(SqlError::Kind::UniqueViolation, message);
    }
    if (extended == SQLITE_CONSTRAINT_FOREIGNKEY) {
        return SqlError(SqlError::Kind::ForeignKey, message);
    }
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF gives 5, which
    // is SQLITE_BUSY.
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED) {
        return SqlError(SqlError::Kind::Busy, message);
    }
    return SqlError(SqlError::Kind::Other, message);
}

// One connection to the file, with its prepared statements kept by name.
class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const SqliteStore::Options& options) {
        const int opened =
            sqlite3_open_v2(options.path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            // A failed open usually still leaves a handle that must be closed; the message is
            // copied out first because it belongs to that handle.
            SqlError error = ErrorFrom(db_, opened);
            sqlite3_close(db_);
            throw error;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(options.busyTimeout.count()));
        // WAL lets readers go on while one connection writes; NORMAL syncs at checkpoints only, which
        // keeps every commit across a crash of the process (FULL also across a power loss).
        RunScript("PRAGMA journal_mode = WAL");
        RunScript(options.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        // SQLite keeps this setting per connection, not in the file, so each new connection has to
        // turn it on.
        RunScript("PRAGMA foreign_keys = ON");
    }

    ~SqliteConnection() override {
        for (auto& [name, prepared] : statements_) {
            sqlite3_finalize(prepared.statement);
        }
        sqlite3_close(db_);
    }

    SqlRows Run(const SqlStatement& statement, const std::vector<SqlValue>& parameters) override {
        auto& [prepared, indexes] = Prepared(statement);
        // Reset even when a step fails, so the statement is ready for its next use.
        struct ResetOnExit {
            sqlite3_stmt* statement;
            ~ResetOnExit() {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        } reset{prepared};
        Bind(prepared, indexes, parameters);
        SqlRows rows;
        for (;;) {
            const int stepped = sqlite3_step(prepared);
            if (stepped == SQLITE_DONE) {
                return rows;
            }
            if (stepped != SQLITE_ROW) {
                throw ErrorFrom(db_, stepped);
            }
            rows.push_back(ReadRow(prepared));
        }
    }

    void RunScript(const std::string& sql) override {
        const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            throw ErrorFrom(db_, result);
        }
    }

    void Begin() override { Run(BeginStatement, {}); }
    void Commit() override { Run(CommitStatement, {}); }
    void Rollback() noexcept override {
        // SQLite ends the transaction itself after some errors, and a ROLLBACK would then fail;
        // autocommit is on again in that case.
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // BEGIN IMMEDIATE already holds the database's only write lock.
    void LockForMigration() override {}

private:
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write, halfway through a transaction.
    static constexpr SqlStatement BeginStatement{"begin", "BEGIN IMMEDIATE"};
    static constexpr SqlStatement CommitStatement{"commit", "COMMIT"};

    // A prepared statement and the index SQLite gives each of its parameters $1, $2, ... (0 where
    // the text does not use one), looked up once: a statement of hundreds of parameters would
    // otherwise search its names for every value it binds.
    struct PreparedStatement {
        sqlite3_stmt* statement = nullptr;
        std::vector<int> indexes;
    };

    PreparedStatement& Prepared(const SqlStatement& statement) {
        auto found = statements_.find(statement.name);
        if (found != statements_.end()) {
            return found->second;
        }
        sqlite3_stmt* prepared = nullptr;
        const int result =
            sqlite3_prepare_v3(db_, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        if (result != SQLITE_OK) {
            throw ErrorFrom(db_, result);
        }
        PreparedStatement made{prepared, {}};
        const int count = sqlite3_bind_parameter_count(prepared);
        for (int number = 1; number <= count; ++number) {
            const std::string name = "$" + std::to_string(number);
            made.indexes.push_back(sqlite3_bind_parameter_index(prepared, name.c_str()));
        }
        return statements_.emplace(statement.name, std::move(made)).first->second;
    }

    // Parameters are named $1, $2, ...; a name may appear more than once in the text.
    void Bind(sqlite3_stmt* statement, const std::vector<int>& indexes,
              const std::vector<SqlValue>& parameters) {
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            // A statement that leaves out a number has fewer indexes than its highest name.
            const std::string name = i < indexes.size() ? std::string() : "$" + std::to_string(i + 1);
            const int index =
                i < indexes.size() ? indexes[i] : sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) {
                continue;
            }
            int bound = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                bound = sqlite3_bind_int64(statement, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
                bound = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                            SQLITE_UTF8);
            } else {
                bound = sqlite3_bind_null(statement, index);
            }
            if (bound != SQLITE_OK) {
                throw ErrorFrom(db_, bound);
            }
        }
    }

    static SqlRow ReadRow(sqlite3_stmt* statement) {
        const int columns = sqlite3_column_count(statement);
        SqlRow row(columns);
        for (int column = 0; column < columns; ++column) {
            // The type is asked before sqlite3_column_text, which may convert the value;
            // sqlite3_column_bytes comes after it, so it counts the converted text: the integer 42
            // gives "42" and 2.
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row[column] =
                std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
        return row;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, PreparedStatement> statements_;
};

} // namespace

SqliteStore::SqliteStore(const Options& options)
    : SqlStore(
          Dialect{"sqlite", "INTEGER PRIMARY KEY AUTOINCREMENT", ""},
          [options] { return std::make_unique<SqliteConnection>(options); }, options.connections) {}

StoreResult<std::unique_ptr<SqliteStore>> SqliteStore::Open(const Options& options) {
    return Started(std::unique_ptr<SqliteStore>(new SqliteStore(options)));
}

} // namespace bfs
