#pragma once

#include "server/store/StoreRecords.h"

#include <array>
#include <cstdint>
#include <functional>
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

// Both players' points as a match's record went into the store.
struct StoredPoints {
    std::array<int, 2> before{};
    std::array<int, 2> after{};
};

// One entry of an account's friends list.
struct PlayerFriend {
    std::int64_t id = 0;
    std::string username;
};

// What the game server needs of the account store. The session lookup and the match write answer
// through a completion that may run on any thread (a store worker's, or the caller's own before the
// call returns), so the caller never waits for the database; the game coordinator posts each answer
// back to its loop.
class PlayerStore {
public:
    using AccountFound = std::function<void(std::optional<PlayerAccount>)>;
    // The points as stored, or nothing when nothing was written.
    using MatchStored = std::function<void(std::optional<StoredPoints>)>;

    virtual ~PlayerStore() = default;
    // The account that holds this session string, if the session is known and still valid.
    virtual void FindBySession(std::string session, AccountFound found) = 0;
    // Writes both players' new points, as the rule decides them from the points stored then, and
    // the record of the match in one transaction; `stored` is told once that transaction has
    // committed (or failed). The rule runs on the store's thread: it must hold no reference to the
    // caller's state.
    virtual void RecordMatch(MatchRecord match, MatchPointsRule rule, MatchStored stored) = 0;
    // The accounts on this account's friends list (one-way links); empty when it has none or the
    // store cannot say. A store without friends keeps this default. Called on the loop and answered
    // at once (a store call on the loop thread).
    virtual std::vector<PlayerFriend> FriendsOf(std::int64_t /*account*/) { return {}; }
};

} // namespace bfs
