#pragma once

#include "server/game/GameClock.h"
#include "server/game/MatchQueue.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bfs {

// The pairing of a whole cluster: the searchers every instance offered (those it could not pair
// itself within its offer delay), paired by the same window rules as one instance's queue. Every
// instance keeps this table from the offers it hears; only the one holding the decider lease
// decides. An offer is repeated while its searcher waits, so a table that missed one, or a decider
// that just took over, is whole again within one repeat; one not repeated expires.
class PairingDecider {
public:
    struct Searcher {
        std::string instance;
        std::uint64_t ticket = 0; // the connection on its instance
        std::uint64_t offer = 0;  // grows with each new offer of the instance
        int points = 0;
        GameTime waited{}; // how long it had searched when offered
    };
    // A match decided: `first` was offered first (nearly always the one who waited longer) and takes
    // seat 0; its instance hosts the match.
    struct Assignment {
        Searcher first;
        Searcher second;
    };

    struct Options {
        MatchQueue::Options queue;
        // An offer not repeated within this is dropped (its instance is gone or withdrew it).
        GameTime expiry{1500};
        // A searcher assigned is left out until its instance offers it anew (a higher offer
        // number) or this passes: an assignment that failed takes it back.
        GameTime assignedHold{3000};
    };

    explicit PairingDecider(Options options) : options_(options), queue_(options.queue) {}

    void Offer(const Searcher& searcher, GameTime now);
    void Withdraw(const std::string& instance, std::uint64_t ticket);
    // Drops every searcher of an instance that is gone.
    void Forget(const std::string& instance);
    // Takes out the pairs the rules allow at `now` (after Expire).
    std::vector<Assignment> Decide(GameTime now);
    // Drops the offers not repeated in time.
    void Expire(GameTime now);

    std::size_t Waiting() const { return entries_.size(); }

private:
    struct Entry {
        Searcher searcher;
        GameTime lastHeard;
    };
    using Key = std::pair<std::string, std::uint64_t>;
    void Remove(MatchQueue::Ticket id);

    Options options_;
    MatchQueue queue_;
    MatchQueue::Ticket nextId_ = 1;
    std::map<Key, MatchQueue::Ticket> ids_;
    std::unordered_map<MatchQueue::Ticket, Entry> entries_;
    // Searchers assigned: the offer number assigned and until when later repeats of it are ignored.
    std::map<Key, std::pair<std::uint64_t, GameTime>> assigned_;
};

} // namespace bfs
