#pragma once

#include "server/account/AttemptLedger.h"
#include "server/store/Store.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bfs {

// Deletes expired sessions and reset tokens, and devices unseen for the retention time, from the
// store once at start and then every interval, on a thread of its own: nothing else deletes a row
// that merely expired, so without it they would pile up. Several service instances over one store may each
// purge; the deletes do not conflict. A shared sign-in back-off ledger is purged at the same times.
class ExpiryPurger {
public:
    using Log = std::function<void(const std::string&)>;

    // Starts purging; `log` hears how many rows went and of a store that could not answer.
    ExpiryPurger(Store& store, std::chrono::milliseconds interval, std::chrono::hours deviceRetention,
                 Log log, std::shared_ptr<AttemptLedger> attempts = nullptr);
    // Stops (see Stop).
    ~ExpiryPurger();
    ExpiryPurger(const ExpiryPurger&) = delete;
    ExpiryPurger& operator=(const ExpiryPurger&) = delete;

    // Ends the thread without waiting for the interval (a purge under way finishes first).
    void Stop();

private:
    void Run();
    void PurgeOnce();

    Store& store_;
    std::chrono::milliseconds interval_;
    std::chrono::hours deviceRetention_;
    Log log_;
    std::shared_ptr<AttemptLedger> attempts_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace bfs
