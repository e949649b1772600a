#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace bfs {

// A budget of requests per key (a client address, a device identifier): up to `burst` at once,
// refilled at one per `interval`. A request beyond it learns how long until the next one is allowed.
// Keys whose budget is full again are dropped once the table grows, so that many keys cannot fill
// memory. The counts live in this process only.
class RequestBudget {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        int burst = 1;
        std::chrono::seconds interval{1};
    };

    explicit RequestBudget(Rules rules);

    // Takes one request from the key's budget; when none is left, answers how long until one is
    // (whole seconds, rounded up) and takes nothing.
    std::optional<std::chrono::seconds> Take(const std::string& key, Clock::time_point now);

private:
    struct Entry {
        double left = 0;
        Clock::time_point refilled;
    };

    double Refilled(const Entry& entry, Clock::time_point now) const;
    void Prune(Clock::time_point now);

    Rules rules_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace bfs
