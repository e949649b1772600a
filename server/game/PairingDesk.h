#pragma once

#include "server/game/GameClock.h"
#include "server/game/MatchQueue.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace bfs {

// What the coordinators of one server (one per loop thread) share, for any of their threads: the
// one match queue, each player in it with the coordinator that holds it; the bots summoned and not
// yet queued; and which coordinator keeps each signed-in account (its connection or held seat).
// Bookkeeping under one lock; taking players from one thread to another is the caller's part.
class PairingDesk {
public:
    using ConnectionId = std::uint64_t;
    using Home = int; // a coordinator's index

    struct Pair {
        ConnectionId first;
        Home firstHome;
        ConnectionId second;
        Home secondHome;
    };

    PairingDesk(MatchQueue::Options queue, GameTime botArrivalLimit);

    // Queues a player held by `home`; a bot's arrival is one fewer on its way.
    void Queue(Home home, ConnectionId connection, int points, bool isBot, GameTime since,
               MatchQueue::Ties ties = MatchQueue::Ties());
    // False when the player was not queued.
    bool Unqueue(ConnectionId connection);
    std::size_t Queued() const;
    // Takes out every pair the queue's rules allow now.
    std::vector<Pair> TakePairs(GameTime now);

    // How many bots to summon now for people who waited too long, beside those on their way (a
    // summoned bot that has not queued within the arrival limit no longer counts).
    int BotsWanted(GameTime now);
    void BotSummoned(GameTime now);

    // The coordinator that keeps the account: `claimant` when none did (it does from now on).
    Home Keep(std::int64_t account, Home claimant);
    // The account's keeper, if any.
    std::optional<Home> KeeperOf(std::int64_t account) const;
    // `home` keeps nothing of the account any more; nothing when another keeps it.
    void LetGo(std::int64_t account, Home home);
    // The account's player is on its way to `to`, which keeps it from now on.
    void MoveKeeper(std::int64_t account, Home to);

private:
    mutable std::mutex mutex_;
    MatchQueue queue_;
    GameTime botArrivalLimit_;
    std::unordered_map<ConnectionId, Home> homes_; // of the queued players
    std::deque<GameTime> botsComing_;
    std::unordered_map<std::int64_t, Home> keepers_;
};

} // namespace bfs
