#pragma once

#include "server/game/GameClock.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace bfs {

// Who played whom last, for a while after the result: two people who search again within the
// window are paired with each other first. Entries run out by themselves; one is forgotten when
// either player starts another match. The coordinators of several loops share one: any thread may
// call.
class RematchTable {
public:
    using Account = std::int64_t;

    struct Offer {
        Account partner = 0;
        GameTime until{};
    };

    explicit RematchTable(GameTime window) : window_(window) {}

    // The match of these two ended at `at`.
    void MatchEnded(Account a, Account b, GameTime at);
    // The partner the account may meet again at `now`, and until when.
    std::optional<Offer> For(Account account, GameTime now) const;
    // The account went into another match: neither it nor its last opponent waits for the other.
    void Forget(Account account);

    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return offers_.size();
    }

private:
    void DropExpired(GameTime now);

    mutable std::mutex mutex_;
    GameTime window_;
    std::unordered_map<Account, Offer> offers_;
    // Each entry's account and end of window, in time order (the window is the same for all), so
    // that running out costs no pass over the table.
    std::deque<std::pair<GameTime, Account>> expiry_;
};

} // namespace bfs
