/*
 * Takes and watches a PostgreSQL advisory lock on a background thread and answers from memory
 * whether it is held. Run keeps one connection, tries for the lock until it gets it, then probes
 * the session each interval. Each success stamps confirmedAt_, which Held reads without touching
 * the mutex or the database; the mutex guards just the stop flag.
 */
#include "server/cluster/DeciderLease.h"

#include <pqxx/pqxx>

#include <memory>

namespace bfs {

namespace {

// The advisory lock's key: the same in every instance, apart from the other advisory locks on the
// store (7238120 the store's migrations, 7238121 the account service's shared sign-in attempts).
constexpr long long PairingDeciderKey = 7238130;

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DeciderLease::DeciderLease(std::string connectionString, std::function<void(std::string_view)> log,
                           std::chrono::milliseconds interval)
    : connectionString_(std::move(connectionString)), log_(std::move(log)), interval_(interval),
      thread_([this] { Run(); }) {}

DeciderLease::~DeciderLease() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// With the default interval of 500 ms, a confirmation counts for less than 1000 ms, so a single
// late check does not end the holding.
bool DeciderLease::Held() const {
    const auto at = confirmedAt_.load();
    return at != 0 && SteadyNanoseconds() - at < std::chrono::nanoseconds(interval_ * 2).count();
}

void DeciderLease::Run() {
    std::unique_ptr<pqxx::connection> connection;
    bool held = false;
    bool failing = false; // one log line per run of failures
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The mutex is free during the database work, so the destructor can set stopping_
        // meanwhile; its join still waits for that work to return.
        lock.unlock();
        try {
            if (!connection) {
                connection = std::make_unique<pqxx::connection>(connectionString_);
            }
            pqxx::nontransaction work(*connection);
            // A session may take the same advisory lock repeatedly, so once it is held a plain
            // query suffices to prove the session alive.
            if (held) {
                work.exec("SELECT 1");
            } else if (work.exec("SELECT pg_try_advisory_lock(" + std::to_string(PairingDeciderKey) +
                                 ")")[0][0]
                           .as<bool>()) {
                held = true;
                log_("this instance decides the cluster's pairing");
            }
            if (held) {
                confirmedAt_ = SteadyNanoseconds();
            }
            failing = false;
        } catch (const std::exception& error) {
            confirmedAt_ = 0;
            if (held || !failing) {
                log_(std::string(held ? "pairing lease lost: " : "pairing lease unreachable: ") +
                     error.what());
            }
            failing = true;
            held = false;
            // The lock belonged to this session, so the next round must connect and compete for it
            // again.
            connection.reset();
        }
        lock.lock();
        wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
    confirmedAt_ = 0;
    // Closing the connection gives the lock up at once.
}

} // namespace bfs
