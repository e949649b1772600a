#pragma once

#include "server/store/StoreRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// A signed-in player as the game server sees it.
struct PlayerAccount {
    std::int64_t id = 0;
    std::string email;
    std::string username;
    int avatar = 0;
    int points = 0;
    bool isBot = false;
};

// One entry of an account's friends list.
struct PlayerFriend {
    std::int64_t id = 0;
    std::string username;
};

// What the game server needs of the account store.
class PlayerStore {
public:
    virtual ~PlayerStore() = default;
    // The account that holds this session string, if the session is known and still valid.
    virtual std::optional<PlayerAccount> FindBySession(std::string_view session) = 0;
    // Writes both players' new points, as the rule decides them from the points stored then, and
    // the record of the match in one transaction, and sets the record's points before and after to
    // those; false when nothing was written. The record is the store's own, built once from the
    // judge's shots.
    virtual bool RecordMatch(MatchRecord& match, const MatchPointsRule& rule) = 0;
    // The accounts on this account's friends list (one-way links); empty when it has none or the
    // store cannot say. A store without friends keeps this default.
    virtual std::vector<PlayerFriend> FriendsOf(std::int64_t /*account*/) { return {}; }
};

} // namespace bfs
