#include "server/account/PostgresAttemptLedger.h"

#include "server/account/SessionKeeper.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace bfs {

namespace {

// Instances starting together create the tables one after the other (CREATE TABLE IF NOT EXISTS
// alone can collide in the catalogue); the lock ends with the transaction.
constexpr const char* Schema = R"(
SELECT pg_advisory_xact_lock(7238121);
CREATE UNLOGGED TABLE IF NOT EXISTS attempt_failures (
    key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_at TIMESTAMPTZ NOT NULL,
    forget_at TIMESTAMPTZ NOT NULL);
CREATE INDEX IF NOT EXISTS attempt_failures_forget_at ON attempt_failures (forget_at);
CREATE UNLOGGED TABLE IF NOT EXISTS request_budgets (
    key TEXT PRIMARY KEY,
    tokens DOUBLE PRECISION NOT NULL,
    granted BOOLEAN NOT NULL,
    refilled_at TIMESTAMPTZ NOT NULL,
    full_at TIMESTAMPTZ NOT NULL);
CREATE INDEX IF NOT EXISTS request_budgets_full_at ON request_budgets (full_at);
)";

struct Statement {
    const char* name;
    const char* sql;
};

// $1 the key.
constexpr Statement ReadFailures{
    "attempt_failures_read",
    "SELECT failures, (EXTRACT(EPOCH FROM now() - last_at) * 1000)::BIGINT FROM attempt_failures "
    "WHERE key = $1 AND forget_at > now()"};

// $1 the key, $2 the seconds after which the failures are forgotten.
constexpr Statement CountFailureRow{
    "attempt_failures_count", "INSERT INTO attempt_failures AS f (key, failures, last_at, forget_at) "
                              "VALUES ($1, 1, now(), now() + $2::BIGINT * INTERVAL '1 second') "
                              "ON CONFLICT (key) DO UPDATE SET "
                              "failures = CASE WHEN f.forget_at <= now() THEN 1 ELSE f.failures + 1 END, "
                              "last_at = now(), forget_at = EXCLUDED.forget_at"};

constexpr Statement ForgetFailures{"attempt_failures_forget", "DELETE FROM attempt_failures WHERE key = $1"};

// $1 the key, $2 the burst, $3 the seconds per refilled request. A new key starts full and takes
// one; a known one is refilled for the time since, then takes one if a whole one is there. Answers
// whether one was taken and what is left.
constexpr Statement TakeRequest{
    "request_budgets_take",
    "INSERT INTO request_budgets AS b (key, tokens, granted, refilled_at, full_at) "
    "VALUES ($1, GREATEST($2::FLOAT8 - 1, 0), $2::FLOAT8 >= 1, now(), "
    "        now() + LEAST($2::FLOAT8, 1) * $3::FLOAT8 * INTERVAL '1 second') "
    "ON CONFLICT (key) DO UPDATE SET (tokens, granted, refilled_at, full_at) = ("
    "  SELECT t.remaining, t.granted, now(), now() + ($2::FLOAT8 - t.remaining) * $3::FLOAT8 * INTERVAL '1 "
    "second' "
    "  FROM (SELECT CASE WHEN r.e >= 1 THEN r.e - 1 ELSE r.e END AS remaining, r.e >= 1 AS granted "
    "        FROM (SELECT LEAST($2::FLOAT8, b.tokens + GREATEST(0, EXTRACT(EPOCH FROM now() - "
    "b.refilled_at)::FLOAT8) "
    "                                                  / $3::FLOAT8) AS e) AS r) AS t) "
    "RETURNING granted, tokens"};

constexpr Statement PurgeFailures{"attempt_failures_purge",
                                  "DELETE FROM attempt_failures WHERE forget_at <= now()"};
constexpr Statement PurgeBudgets{"request_budgets_purge",
                                 "DELETE FROM request_budgets WHERE full_at <= now()"};

constexpr Statement Statements[] = {ReadFailures, CountFailureRow, ForgetFailures,
                                    TakeRequest,  PurgeFailures,   PurgeBudgets};

} // namespace

// At most MaxConnections connections, opened when every open one is busy and kept for the next call;
// a caller finding all of them busy waits for one (each statement takes well under a millisecond),
// so that instances x the service's 16 workers do not use up PostgreSQL's max_connections.
struct PostgresAttemptLedger::Pool {
    static constexpr int MaxConnections = 4;

    std::string connectionString;
    Log log;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
    int open = 0;

    std::unique_ptr<pqxx::connection> Connect() const {
        auto connection = std::make_unique<pqxx::connection>(connectionString);
        // Prepared now, while the connection is known to work: libpqxx 6.4 leaks a result when it
        // prepares on first use over a connection the server has dropped.
        for (const auto& statement : Statements) {
            connection->prepare(statement.name, statement.sql);
            connection->prepare_now(statement.name);
        }
        return connection;
    }

    // An idle connection, or null when this caller may open a new one (counted as open already).
    std::unique_ptr<pqxx::connection> Take() {
        std::unique_lock lock(mutex);
        returned.wait(lock, [this] { return !idle.empty() || open < MaxConnections; });
        if (idle.empty()) {
            ++open;
            return nullptr;
        }
        auto connection = std::move(idle.back());
        idle.pop_back();
        return connection;
    }

    // Gives a connection back, or gives up its place when it is null or broke.
    void Give(std::unique_ptr<pqxx::connection> connection) {
        {
            std::lock_guard lock(mutex);
            if (connection && connection->is_open()) {
                idle.push_back(std::move(connection));
            } else {
                --open;
            }
        }
        returned.notify_one();
    }

    // Runs `work` on a connection of the pool; a failure is logged and refused, and a connection
    // that broke is dropped.
    template <typename Work> auto With(Work&& work) -> decltype(work(std::declval<pqxx::connection&>())) {
        auto connection = Take();
        try {
            if (!connection) {
                connection = Connect();
            }
            auto answer = work(*connection);
            Give(std::move(connection));
            return answer;
        } catch (const std::exception& error) {
            if (log) {
                log(std::string("the sign-in back-off table could not be used: ") + error.what());
            }
            Give(std::move(connection));
            ThrowIfUnavailable(StoreError::Unavailable);
            throw;
        }
    }
};

PostgresAttemptLedger::PostgresAttemptLedger(std::string connectionString, Log log)
    : pool_(std::make_unique<Pool>()) {
    pool_->connectionString = std::move(connectionString);
    pool_->log = std::move(log);
    try {
        {
            pqxx::connection connection(pool_->connectionString);
            pqxx::work schema(connection);
            schema.exec(Schema);
            schema.commit();
        }
        pool_->idle.push_back(pool_->Connect());
        pool_->open = 1;
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("the sign-in back-off table cannot be used: ") + error.what());
    }
}

PostgresAttemptLedger::~PostgresAttemptLedger() = default;

std::optional<AttemptLedger::Failures> PostgresAttemptLedger::FailuresOf(const std::string& key,
                                                                         Clock::time_point) {
    return pool_->With([&](pqxx::connection& connection) -> std::optional<Failures> {
        pqxx::nontransaction single(connection);
        const auto rows = single.exec_prepared(ReadFailures.name, key);
        if (rows.empty()) {
            return std::nullopt;
        }
        return Failures{rows[0][0].as<int>(), std::chrono::milliseconds(rows[0][1].as<long long>())};
    });
}

void PostgresAttemptLedger::CountFailure(const std::string& key, std::chrono::seconds forgetAfter,
                                         Clock::time_point) {
    pool_->With([&](pqxx::connection& connection) {
        pqxx::nontransaction single(connection);
        single.exec_prepared(CountFailureRow.name, key, static_cast<long long>(forgetAfter.count()));
        return 0;
    });
}

void PostgresAttemptLedger::Forget(const std::string& key) {
    pool_->With([&](pqxx::connection& connection) {
        pqxx::nontransaction single(connection);
        single.exec_prepared(ForgetFailures.name, key);
        return 0;
    });
}

std::optional<std::chrono::seconds> PostgresAttemptLedger::Take(const std::string& key, int burst,
                                                                std::chrono::seconds interval,
                                                                Clock::time_point) {
    const double seconds = static_cast<double>(interval.count());
    return pool_->With([&](pqxx::connection& connection) -> std::optional<std::chrono::seconds> {
        pqxx::nontransaction single(connection);
        const auto rows = single.exec_prepared(TakeRequest.name, key, static_cast<double>(burst), seconds);
        if (rows.at(0)[0].as<bool>()) {
            return std::nullopt;
        }
        const auto wait = std::chrono::duration<double>(seconds * (1.0 - rows[0][1].as<double>()));
        return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
    });
}

std::size_t PostgresAttemptLedger::Purge(Clock::time_point) {
    return pool_->With([&](pqxx::connection& connection) {
        pqxx::nontransaction single(connection);
        const auto failures = single.exec_prepared(PurgeFailures.name);
        const auto budgets = single.exec_prepared(PurgeBudgets.name);
        return static_cast<std::size_t>(failures.affected_rows() + budgets.affected_rows());
    });
}

} // namespace bfs
