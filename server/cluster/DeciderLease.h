#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace bfs {

// The right to decide the cluster's pairing, held by one instance at a time: a PostgreSQL session
// advisory lock on a connection of its own. PostgreSQL gives the lock up as soon as the holder's
// session ends, so a killed holder's successor takes over within one try (`interval`). The holder
// checks its connection every interval and counts as holding only while the last check is
// recent, so a holder cut off from the database stops deciding before another can start.
class DeciderLease {
public:
    DeciderLease(std::string connectionString, std::function<void(std::string_view)> log,
                 std::chrono::milliseconds interval = std::chrono::milliseconds(500));
    ~DeciderLease();

    DeciderLease(const DeciderLease&) = delete;
    DeciderLease& operator=(const DeciderLease&) = delete;

    // Whether this instance decides now; from any thread.
    bool Held() const;

private:
    void Run();

    std::string connectionString_;
    std::function<void(std::string_view)> log_;
    std::chrono::milliseconds interval_;
    std::atomic<std::int64_t> confirmedAt_{0}; // steady clock, ns; 0 while not held
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace bfs
