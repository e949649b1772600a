#pragma once

#include "server/account/AttemptLedger.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace bfs {

// Slows down password guessing. Failed sign-ins are counted per key (one key per account, one per
// client address); after a key's free failures, each further attempt must wait twice as long as the
// one before (1 s, 2 s, 4 s ... up to the cap) after that key's last failure, and attempts made
// sooner are refused without checking the password. A key's failures are forgotten once it has had
// none for the forget time, and an account's key is cleared by a successful sign-in. The counts live
// in a ledger: this process's own, or one that every instance over the same PostgreSQL shares.
class SignInBackoff {
public:
    using Clock = AttemptLedger::Clock;

    struct Rules {
        // Failures allowed before any wait.
        int freeFailures = 5;
        // The longest wait.
        std::chrono::seconds maxDelay{300};
        // Failures are forgotten after this long without one.
        std::chrono::seconds forgetAfter{900};
    };

    // Counts in `ledger` (a memory one of its own when null) under keys prefixed with `kind`, which
    // tells apart the back-offs that share a ledger.
    explicit SignInBackoff(Rules rules, std::shared_ptr<AttemptLedger> ledger = nullptr,
                           std::string kind = {});

    // How long the key must still wait before its next attempt; absent when it may try now.
    std::optional<std::chrono::seconds> WaitFor(const std::string& key, Clock::time_point now) const;

    // Counts a failed attempt of the key.
    void Failed(const std::string& key, Clock::time_point now);

    // Forgets the key's failures.
    void Succeeded(const std::string& key);

    // The text of a refusal for an attempt that came too soon.
    static std::string WaitText(std::chrono::seconds wait);

private:
    std::chrono::seconds DelayAfter(int failures) const;
    std::string LedgerKey(const std::string& key) const { return kind_ + key; }

    Rules rules_;
    std::shared_ptr<AttemptLedger> ledger_;
    std::string kind_;
};

} // namespace bfs
