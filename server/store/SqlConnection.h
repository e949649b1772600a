#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace bfs {

// A parameter of a statement: NULL, an integer or a text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// One row of a result; each cell is its text form, or absent for NULL.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

// A statement of the store, written once for both databases: parameters are $1, $2, ... (SQLite binds
// them by those names). The name identifies the prepared form on each connection.
struct SqlStatement {
    const char* name;
    const char* sql;
};

// What went wrong inside a connection. It never leaves the store: SqlStore turns it into a StoreError.
class SqlError : public std::runtime_error {
public:
    enum class Kind { UniqueViolation, ForeignKey, Busy, Other };
    SqlError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

// One database connection, used by one thread at a time (SqlStore's pool sees to that).
class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // Runs a prepared statement (prepared on first use on this connection) and answers its rows.
    virtual SqlRows Run(const SqlStatement& statement, const std::vector<SqlValue>& parameters) = 0;
    // Runs schema text that takes no parameters (migrations), several statements allowed.
    virtual void RunScript(const std::string& sql) = 0;

    // A transaction that will write: SQLite takes the write lock at once (BEGIN IMMEDIATE), so two
    // writers never deadlock on upgrading a read lock.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    // Must not throw: it runs while another error unwinds.
    virtual void Rollback() noexcept = 0;

    // Taken at the start of the migration transaction, so that servers starting together migrate one
    // after the other (PostgreSQL's advisory lock; SQLite's write lock is already exclusive).
    virtual void LockForMigration() = 0;

    // Whether the connection was lost; the pool then drops it and opens a new one when needed.
    virtual bool Broken() const { return false; }
};

} // namespace bfs
