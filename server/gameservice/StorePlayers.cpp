/*
 * Answers the game server's account questions from the store. A session token is hashed, matched
 * to a live session and followed to its account, with an empty result when either step finds none.
 * A finished match is copied into a store record and handed over in one call, whose outcome
 * becomes the returned bool.
 */
#include "server/gameservice/StorePlayers.h"

#include "server/crypto/Tokens.h"

#include <chrono>

namespace bfs {

namespace {
// Rounded down to whole seconds: 10.9 s after the epoch becomes 10 s.
StoreTime Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}
} // namespace

StorePlayers::StorePlayers(Store& store, std::function<void(std::string_view)> log)
    : store_(store), log_(std::move(log)) {}

std::optional<PlayerAccount> StorePlayers::FindBySession(std::string_view session) {
    const auto found = store_.FindLiveSession(TokenDigest(session), Now());
    if (!found) {
        // NotFound is an ordinary answer to a stale or made-up token, so just the other store
        // errors reach the log.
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

bool StorePlayers::RecordMatch(const PlayedMatch& match) {
    MatchRecord record;
    // The seat index is shared by every array, so winnerSeat and each shot's seat keep their
    // meaning in the record.
    for (std::size_t seat = 0; seat < 2; ++seat) {
        record.players[seat] = match.playerIds[seat];
        record.fleets[seat] = match.fleets[seat];
        record.pointsBefore[seat] = match.oldPoints[seat];
        record.pointsAfter[seat] = match.newPoints[seat];
    }
    for (const auto& shot : match.shots) {
        record.shots.push_back(
            {shot.seat, shot.x, shot.y, shot.hit, shot.sunk, shot.automatic, shot.sinceStart});
    }
    record.result = match.reason;
    record.winner = match.winnerSeat;
    record.started = match.started;
    record.ended = match.ended;
    const auto stored = store_.RecordMatch(record);
    if (!stored) {
        log_(std::string("match record failed: ") + StoreErrorName(stored.Error()) + " " + stored.Detail());
        return false;
    }
    return true;
}

} // namespace bfs
