/*
 * Answers the game server's account questions from the store. Session lookups go through a worker
 * pool and match records through a writer, each reporting by completion, while friends are read
 * directly on the calling thread. Store failures become empty answers, so the game goes on without
 * them.
 */
#include "server/gameservice/StorePlayers.h"

#include "server/crypto/Tokens.h"

#include <chrono>

namespace bfs {

namespace {
// Whole seconds, rounded down.
StoreTime Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}
} // namespace

StorePlayers::StorePlayers(Store& store, std::function<void(std::string_view)> log,
                           std::function<StoreTime()> now)
    : StorePlayers(store, std::move(log), std::move(now), Options{}) {}

StorePlayers::StorePlayers(Store& store, std::function<void(std::string_view)> log,
                           std::function<StoreTime()> now, Options options)
    : store_(store), log_(std::move(log)), now_(now ? std::move(now) : std::function<StoreTime()>(Now)),
      writer_(store, options.writer), lookups_(options.lookupThreads) {}

StorePlayers::~StorePlayers() {
    Stop();
}

void StorePlayers::Stop() {
    // Lookups end first, then the writer.
    lookups_.Stop();
    writer_.Stop();
}

std::optional<PlayerAccount> StorePlayers::Lookup(std::string_view session) {
    const auto found = store_.FindLiveSession(TokenDigest(session), now_());
    if (!found) {
        // An unknown or expired session is an ordinary answer and stays out of the log; other
        // errors are logged.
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

void StorePlayers::FindBySession(std::string session, AccountFound found) {
    // The session string and completion move into the job, since the caller returns before it
    // runs.
    lookups_.Post([this, session = std::move(session), found = std::move(found)] { found(Lookup(session)); });
}

void StorePlayers::RecordMatch(MatchRecord record, MatchPointsRule rule, MatchStored stored) {
    // Copies the completion instead of moving it, because the refusal below still needs it.
    auto done = [this, stored](MatchWrite& write) {
        if (!write.stored) {
            log_(std::string("match record failed: ") + StoreErrorName(write.stored.Error()) + " " +
                 write.stored.Detail());
            stored(std::nullopt);
            return;
        }
        // The points come from the writer's record, since the rule decides them only at the write.
        stored(StoredPoints{write.record.pointsBefore, write.record.pointsAfter});
    };
    if (!writer_.Submit(std::move(record), std::move(rule), done)) {
        log_("match record refused: the store's queue is full (" + std::to_string(writer_.Waiting()) +
             " matches wait)");
        // A refusal is answered on the caller's own thread, before this method returns.
        stored(std::nullopt);
    }
}

std::vector<PlayerFriend> StorePlayers::FriendsOf(std::int64_t account) {
    const auto found = store_.Friends(account);
    if (!found) {
        log_(std::string("friends lookup failed: ") + StoreErrorName(found.Error()));
        // The caller cannot tell a failed read from an empty list; only the log does.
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
