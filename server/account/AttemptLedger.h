#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace bfs {

// Where the sign-in back-off and the request budgets keep their counts, by key (a text each caller
// makes, prefixed with its own kind so that callers never share a key): this process's memory
// (MemoryAttemptLedger), or a table that every account-service instance over one PostgreSQL shares
// (PostgresAttemptLedger), so that N instances do not allow N times the attempts. Every entry
// carries the time it expires at and is ignored past it; Purge deletes such entries. Safe to call
// from several threads.
class AttemptLedger {
public:
    using Clock = std::chrono::steady_clock;

    // A key's failures not yet forgotten, and how long ago the last one was.
    struct Failures {
        int count = 0;
        std::chrono::milliseconds sinceLast{0};
    };

    virtual ~AttemptLedger() = default;

    // The times passed in are this process's clock; a ledger shared by several processes keeps the
    // time by its database's clock instead, the one clock they all read.

    // The key's failures, or nothing when it has none not yet forgotten.
    virtual std::optional<Failures> FailuresOf(const std::string& key, Clock::time_point now) = 0;
    // Counts a failure of the key (starting again from one when the earlier ones were forgotten);
    // all of them are forgotten `forgetAfter` after this one.
    virtual void CountFailure(const std::string& key, std::chrono::seconds forgetAfter,
                              Clock::time_point now) = 0;
    // Forgets the key's failures.
    virtual void Forget(const std::string& key) = 0;

    // A token bucket per key: up to `burst` requests at once, refilled at one per `interval`.
    // Takes one request; when none is left, answers how long until one is (whole seconds, at least
    // one) and takes nothing.
    virtual std::optional<std::chrono::seconds>
    Take(const std::string& key, int burst, std::chrono::seconds interval, Clock::time_point now) = 0;

    // Deletes forgotten failures and buckets that are full again; answers how many went.
    virtual std::size_t Purge(Clock::time_point now) = 0;
};

} // namespace bfs
