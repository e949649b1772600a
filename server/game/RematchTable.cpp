/*
 * Files an offer for each of two players when their match ends, and answers until the window
 * closes. The offers sit in a map, with a time-ordered list beside it that lets each new match
 * sweep out what has expired.
 */
#include "server/game/RematchTable.h"

namespace bfs {

void RematchTable::MatchEnded(Account a, Account b, GameTime at) {
    std::lock_guard lock(mutex_);
    DropExpired(at);
    // Expired entries are dropped even when this match files none.
    if (window_ <= GameTime::zero() || a == b) {
        return;
    }
    const auto until = at + window_;
    for (const auto& [account, partner] : {std::pair{a, b}, std::pair{b, a}}) {
        offers_[account] = {partner, until};
        expiry_.emplace_back(until, account);
    }
}

std::optional<RematchTable::Offer> RematchTable::For(Account account, GameTime now) const {
    std::lock_guard lock(mutex_);
    const auto found = offers_.find(account);
    // The end is exclusive: with a 30 s window, a match ended at 100 s is offered up to, but not
    // at, 130 s.
    if (found == offers_.end() || now >= found->second.until) {
        return std::nullopt;
    }
    return found->second;
}

void RematchTable::Forget(Account account) {
    std::lock_guard lock(mutex_);
    const auto found = offers_.find(account);
    if (found == offers_.end()) {
        return;
    }
    const auto partner = offers_.find(found->second.partner);
    // The last opponent may have played someone else since; its offer then names another partner
    // and stays.
    if (partner != offers_.end() && partner->second.partner == account) {
        offers_.erase(partner);
    }
    offers_.erase(found);
}

// The caller holds the mutex.
void RematchTable::DropExpired(GameTime now) {
    while (!expiry_.empty() && now >= expiry_.front().first) {
        const auto [until, account] = expiry_.front();
        expiry_.pop_front();
        // A later match of the same account filed a newer entry, which stays.
        if (const auto found = offers_.find(account);
            found != offers_.end() && found->second.until == until) {
            offers_.erase(found);
        }
    }
}

} // namespace bfs
