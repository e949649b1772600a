#pragma once

#include "server/store/StoreRecords.h"

#include <mutex>
#include <unordered_set>

namespace bfs {

// Who is signed in to the game server now, by account: the game server marks an account when its
// connection signs in and unmarks it when that connection closes; the account service reads it
// for the friends list. Both services of one process share one; any thread may call.
class OnlinePlayers {
public:
    void Set(AccountId account, bool online) {
        std::lock_guard lock(mutex_);
        if (online) {
            online_.insert(account);
        } else {
            online_.erase(account);
        }
    }

    bool IsOnline(AccountId account) const {
        std::lock_guard lock(mutex_);
        return online_.contains(account);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<AccountId> online_;
};

} // namespace bfs
