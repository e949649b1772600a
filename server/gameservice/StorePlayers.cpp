#include "server/gameservice/StorePlayers.h"

#include "server/crypto/Tokens.h"

#include <chrono>

namespace bfs {

namespace {
StoreTime Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}
} // namespace

StorePlayers::StorePlayers(Store& store, std::function<void(std::string_view)> log,
                           std::function<StoreTime()> now)
    : store_(store), log_(std::move(log)), now_(now ? std::move(now) : std::function<StoreTime()>(Now)) {}

std::optional<PlayerAccount> StorePlayers::FindBySession(std::string_view session) {
    const auto found = store_.FindLiveSession(TokenDigest(session), now_());
    if (!found) {
        if (found.Error() != StoreError::NotFound) {
            log_(std::string("session lookup failed: ") + StoreErrorName(found.Error()));
        }
        return std::nullopt;
    }
    const auto account = store_.FindAccount(found->account);
    if (!account) {
        return std::nullopt;
    }
    return PlayerAccount{account->id,     account->email,  account->username,
                         account->avatar, account->points, account->bot};
}

bool StorePlayers::RecordMatch(MatchRecord& record, const MatchPointsRule& rule) {
    const auto stored = store_.RecordMatch(record, rule);
    if (!stored) {
        log_(std::string("match record failed: ") + StoreErrorName(stored.Error()) + " " + stored.Detail());
        return false;
    }
    return true;
}

std::vector<PlayerFriend> StorePlayers::FriendsOf(std::int64_t account) {
    const auto found = store_.Friends(account);
    if (!found) {
        log_(std::string("friends lookup failed: ") + StoreErrorName(found.Error()));
        return {};
    }
    std::vector<PlayerFriend> friends;
    friends.reserve(found->size());
    for (const auto& each : *found) {
        friends.push_back({each.id, each.username});
    }
    return friends;
}

} // namespace bfs
