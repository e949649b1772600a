#pragma once

#include "server/account/AttemptLedger.h"

#include <map>
#include <mutex>

namespace bfs {

// The ledger of one process (the SQLite store has one process): maps under a lock. Expired entries
// are dropped once the maps grow, so that many keys cannot fill memory.
class MemoryAttemptLedger : public AttemptLedger {
public:
    std::optional<Failures> FailuresOf(const std::string& key, Clock::time_point now) override;
    void CountFailure(const std::string& key, std::chrono::seconds forgetAfter,
                      Clock::time_point now) override;
    void Forget(const std::string& key) override;
    std::optional<std::chrono::seconds> Take(const std::string& key, int burst, std::chrono::seconds interval,
                                             Clock::time_point now) override;
    std::size_t Purge(Clock::time_point now) override;

private:
    struct FailureEntry {
        int count = 0;
        Clock::time_point last;
        Clock::time_point forgetAt;
    };
    struct Bucket {
        double left = 0;
        Clock::time_point refilled;
        Clock::time_point fullAt;
    };

    std::size_t PurgeLocked(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, FailureEntry> failures_;
    std::map<std::string, Bucket> buckets_;
};

} // namespace bfs
