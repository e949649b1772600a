#pragma once

#include "server/account/AttemptLedger.h"

#include <functional>
#include <memory>
#include <string>

namespace bfs {

// The ledger that every account-service instance over one PostgreSQL database shares: two UNLOGGED
// tables (attempt_failures, request_budgets) created when absent. Each call is one prepared
// statement with its values bound, never spliced into the text; a count and a take are one upsert
// that reads and writes the row at once, so instances racing on one key never lose a count. Time is
// the database's clock. Rows carry their expiry time and are ignored past it; Purge deletes them.
// UNLOGGED: the counts are not written to the write-ahead log (cheap under a flood of failures) and
// are forgotten if PostgreSQL itself crashes, as they are when the single process restarts.
class PostgresAttemptLedger : public AttemptLedger {
public:
    using Log = std::function<void(const std::string&)>;

    // Connects and creates the tables; throws std::runtime_error when the database cannot be used.
    PostgresAttemptLedger(std::string connectionString, Log log);
    ~PostgresAttemptLedger() override;

    // A database that fails answers as the store does when it cannot be reached: the request is
    // refused with "The service is not available right now. Please try again later.", logged here.
    std::optional<Failures> FailuresOf(const std::string& key, Clock::time_point now) override;
    void CountFailure(const std::string& key, std::chrono::seconds forgetAfter,
                      Clock::time_point now) override;
    void Forget(const std::string& key) override;
    std::optional<std::chrono::seconds> Take(const std::string& key, int burst, std::chrono::seconds interval,
                                             Clock::time_point now) override;
    std::size_t Purge(Clock::time_point now) override;

private:
    // The idle connections (libpqxx's types stay in the .cpp).
    struct Pool;

    std::unique_ptr<Pool> pool_;
};

} // namespace bfs
