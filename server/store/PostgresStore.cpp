/*
 * Runs the store's statements on PostgreSQL through libpqxx. PostgresStore hands SqlStore the
 * PostgreSQL dialect and a connector, and SqlStore calls the connector whenever its pool opens a
 * connection. On a connection, Run and RunScript go through the open transaction once Begin has
 * started one, and otherwise execute outside any transaction. Exceptions of libpqxx leave a
 * connection as SqlError, whose kind SqlStore turns into a StoreError; losing the server also sets
 * a flag, which Broken reports so that the pool drops the connection.
 */
#include "server/store/PostgresStore.h"

#include <pqxx/pqxx>

#include <set>
#include <string>

namespace bfs {

namespace {

// One libpqxx connection. Statements are prepared on first use; a write transaction is a pqxx::work
// that lives from Begin to Commit or Rollback, and a statement outside one runs on its own.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& connectionString)
        : connection_(Connect(connectionString)) {}

    SqlRows Run(const SqlStatement& statement, const std::vector<SqlValue>& parameters) override {
        return Guarded([&] {
            Prepare(statement);
            // libpq takes NULL as a null pointer and every other value as its text form.
            std::vector<std::string> texts(parameters.size());
            // Each number's text is made in a slot sized beforehand, so the pointers taken with
            // c_str() stay valid while the loop goes on. A value that is neither number nor string
            // keeps the initial null pointer: 7, NULL and "ab" become "7", a null pointer and
            // "ab".
            std::vector<const char*> values(parameters.size(), nullptr);
            for (std::size_t i = 0; i < parameters.size(); ++i) {
                if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                    texts[i] = std::to_string(*number);
                    values[i] = texts[i].c_str();
                } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
                    values[i] = text->c_str();
                }
            }
            auto dynamic = pqxx::prepare::make_dynamic_params(values);
            pqxx::result result;
            // libpqxx lets a connection have one transaction object at a time, so while work_
            // exists each statement has to go through it; opening a second object would throw.
            if (work_) {
                result = work_->exec_prepared(statement.name, dynamic);
            } else {
                pqxx::nontransaction single(*connection_);
                result = single.exec_prepared(statement.name, dynamic);
            }
            return Rows(result);
        });
    }

    void RunScript(const std::string& sql) override {
        Guarded([&] {
            if (work_) {
                work_->exec(sql);
            } else {
                pqxx::nontransaction single(*connection_);
                single.exec(sql);
            }
            return 0;
        });
    }

    void Begin() override {
        Guarded([&] {
            work_ = std::make_unique<pqxx::work>(*connection_);
            return 0;
        });
    }

    void Commit() override {
        Guarded([&] {
            // Taking the transaction out of work_ first leaves the member empty even when commit
            // throws, so the Rollback that follows finds nothing to abort and a later Begin can
            // start anew.
            auto work = std::move(work_);
            work->commit();
            return 0;
        });
    }

    void Rollback() noexcept override {
        try {
            if (work_) {
                work_->abort();
            }
        } catch (...) {
            broken_ = true;
        }
        work_.reset();
    }

    // Servers that start together over one database migrate one after the other; the lock ends with
    // the transaction.
    void LockForMigration() override { Run(MigrationLock, {}); }

    bool Broken() const override { return broken_ || !connection_->is_open(); }

private:
    static constexpr SqlStatement MigrationLock{"migration_lock", "SELECT pg_advisory_xact_lock(7238120)"};

    static std::unique_ptr<pqxx::connection> Connect(const std::string& connectionString) {
        try {
            return std::make_unique<pqxx::connection>(connectionString);
        } catch (const std::exception& error) {
            throw SqlError(SqlError::Kind::Other, std::string("cannot connect: ") + error.what());
        }
    }

    void Prepare(const SqlStatement& statement) {
        if (prepared_.insert(statement.name).second) {
            try {
                connection_->prepare(statement.name, statement.sql);
            } catch (...) {
                // The name went in before the attempt. If it stayed after a failure, the next Run
                // would skip preparing and call a statement the server does not have.
                prepared_.erase(statement.name);
                throw;
            }
        }
    }

    static SqlRows Rows(const pqxx::result& result) {
        SqlRows rows;
        rows.reserve(result.size());
        for (const auto& fields : result) {
            SqlRow row(fields.size());
            for (pqxx::row::size_type column = 0; column < fields.size(); ++column) {
                if (!fields[column].is_null()) {
                    row[column] = std::string(fields[column].c_str(), fields[column].size());
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Turns libpqxx's exceptions into SqlError kinds.
    template <typename Work> auto Guarded(Work&& work) -> decltype(work()) {
        try {
            return work();
        } catch (const pqxx::unique_violation& error) {
            throw SqlError(SqlError::Kind::UniqueViolation, error.what());
        } catch (const pqxx::foreign_key_violation& error) {
            throw SqlError(SqlError::Kind::ForeignKey, error.what());
        } catch (const pqxx::broken_connection& error) {
            broken_ = true;
            throw SqlError(SqlError::Kind::Other, error.what());
        } catch (const pqxx::in_doubt_error& error) {
            broken_ = true;
            throw SqlError(SqlError::Kind::Other, error.what());
        } catch (const SqlError&) {
            // SqlError is itself a std::exception, so without this handler the last one would
            // catch it and turn its kind into Other.
            throw;
        } catch (const std::exception& error) {
            throw SqlError(SqlError::Kind::Other, error.what());
        }
    }

    // Declared before work_, so that the transaction is destroyed while its connection still
    // exists.
    std::unique_ptr<pqxx::connection> connection_;
    std::unique_ptr<pqxx::work> work_;
    std::set<std::string> prepared_;
    bool broken_ = false;
};

} // namespace

PostgresStore::PostgresStore(const Options& options)
    : SqlStore(
          Dialect{"postgresql", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY", " FOR UPDATE"},
          [connectionString = options.connectionString] {
              return std::make_unique<PostgresConnection>(connectionString);
          },
          options.connections) {}

bool PostgresStore::IsConnectionString(const std::string& location) {
    // The key=value form is recognised by its '=' alone, so a SQLite location must not contain
    // that character.
    return location.starts_with("postgresql://") || location.starts_with("postgres://") ||
           location.find('=') != std::string::npos;
}

StoreResult<std::unique_ptr<PostgresStore>> PostgresStore::Open(const Options& options) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return Started(std::unique_ptr<PostgresStore>(new PostgresStore(options)));
}

} // namespace bfs
