#pragma once

#include "server/account/AttemptLedger.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace bfs {

// A budget of requests per key (a client address, a device identifier): up to `burst` at once,
// refilled at one per `interval`. A request beyond it learns how long until the next one is allowed.
// The counts live in a ledger: this process's own, or one that every instance over the same
// PostgreSQL shares.
class RequestBudget {
public:
    using Clock = AttemptLedger::Clock;

    struct Rules {
        int burst = 1;
        std::chrono::seconds interval{1};
    };

    // Counts in `ledger` (a memory one of its own when null) under keys prefixed with `kind`.
    explicit RequestBudget(Rules rules, std::shared_ptr<AttemptLedger> ledger = nullptr,
                           std::string kind = {});

    // Takes one request from the key's budget; when none is left, answers how long until one is
    // (whole seconds, rounded up) and takes nothing.
    std::optional<std::chrono::seconds> Take(const std::string& key, Clock::time_point now);

private:
    Rules rules_;
    std::shared_ptr<AttemptLedger> ledger_;
    std::string kind_;
};

} // namespace bfs
