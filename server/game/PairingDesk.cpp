/*
 * Puts the match queue behind one mutex so that several coordinators can use it, each public call
 * being one locked step. A queued connection has its coordinator's index filed beside it, and a
 * pair leaves with both indexes. Separate from the queue, a map holds each account's keeper, and a
 * list of summon times makes bots still on their way count against new requests.
 */
#include "server/game/PairingDesk.h"

namespace bfs {

PairingDesk::PairingDesk(MatchQueue::Options queue, GameTime botArrivalLimit)
    : queue_(queue), botArrivalLimit_(botArrivalLimit) {}

void PairingDesk::Queue(Home home, ConnectionId connection, int points, bool isBot, GameTime since,
                        MatchQueue::Ties ties) {
    std::lock_guard lock(mutex_);
    queue_.Add(connection, points, isBot, since, std::move(ties));
    homes_[connection] = home;
    // A queued bot clears the oldest summons, whichever bot it was meant for; with none
    // outstanding nothing changes.
    if (isBot && !botsComing_.empty()) {
        botsComing_.pop_front();
    }
}

bool PairingDesk::Unqueue(ConnectionId connection) {
    std::lock_guard lock(mutex_);
    homes_.erase(connection);
    return queue_.Remove(connection);
}

std::size_t PairingDesk::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.Size();
}

std::vector<PairingDesk::Pair> PairingDesk::TakePairs(GameTime now) {
    std::lock_guard lock(mutex_);
    std::vector<Pair> pairs;
    for (const auto& pair : queue_.TakePairs(now)) {
        // Queue files ticket and home under one lock, so at() finds both.
        pairs.push_back({pair.first, homes_.at(pair.first), pair.second, homes_.at(pair.second)});
        homes_.erase(pair.first);
        homes_.erase(pair.second);
    }
    return pairs;
}

int PairingDesk::BotsWanted(GameTime now) {
    std::lock_guard lock(mutex_);
    while (!botsComing_.empty() && now - botsComing_.front() >= botArrivalLimit_) {
        botsComing_.pop_front();
    }
    // Three people past the delay and one bot coming give 2; nobody waiting and one coming give
    // -1, so only a positive result asks for bots.
    return queue_.PeopleWaitingForBots(now) - static_cast<int>(botsComing_.size());
}

void PairingDesk::BotSummoned(GameTime now) {
    std::lock_guard lock(mutex_);
    botsComing_.push_back(now);
}

PairingDesk::Home PairingDesk::Keep(std::int64_t account, Home claimant) {
    std::lock_guard lock(mutex_);
    // An existing keeper stays: try_emplace inserts only when the account has none.
    return keepers_.try_emplace(account, claimant).first->second;
}

std::optional<PairingDesk::Home> PairingDesk::KeeperOf(std::int64_t account) const {
    std::lock_guard lock(mutex_);
    const auto found = keepers_.find(account);
    return found == keepers_.end() ? std::nullopt : std::optional<Home>(found->second);
}

void PairingDesk::LetGo(std::int64_t account, Home home) {
    std::lock_guard lock(mutex_);
    // After MoveKeeper a late call from the former keeper must not erase the new one's entry.
    if (const auto found = keepers_.find(account); found != keepers_.end() && found->second == home) {
        keepers_.erase(found);
    }
}

void PairingDesk::MoveKeeper(std::int64_t account, Home to) {
    std::lock_guard lock(mutex_);
    keepers_[account] = to;
}

} // namespace bfs
