#pragma once

#include "server/game/PlayerStore.h"
#include "server/store/Store.h"

#include <functional>
#include <string_view>

namespace bfs {

// The game server's view of the account store: sessions are looked up by their digest, and a
// finished match goes in with both players' points in the store's one transaction.
class StorePlayers : public PlayerStore {
public:
    // Sessions are judged live by `now` (the system's wall clock when not given).
    StorePlayers(Store& store, std::function<void(std::string_view)> log,
                 std::function<StoreTime()> now = nullptr);

    std::optional<PlayerAccount> FindBySession(std::string_view session) override;
    bool RecordMatch(MatchRecord& record, const MatchPointsRule& rule) override;
    std::vector<PlayerFriend> FriendsOf(std::int64_t account) override;

private:
    Store& store_;
    std::function<void(std::string_view)> log_;
    std::function<StoreTime()> now_;
};

} // namespace bfs
