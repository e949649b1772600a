#pragma once

#include "server/game/GameClock.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace bfs {

// What ties a queued person to others; empty for a bot.
struct QueueTies {
    std::int64_t account = 0;
    std::vector<std::int64_t> friends; // the accounts on this person's friends list
    std::int64_t rematchWith = 0;      // the last opponent, while the rematch window is open
    GameTime rematchUntil{};
};

// The players looking for a match. Two people are paired when their points differ by no more than
// the window of the one who has waited longer; the window starts narrow and widens with the wait.
// A computer opponent is paired only with a person who has waited past the bot delay, never with
// another computer opponent, and then whatever the points.
//
// Ties between people come first: two who just played each other and both search again within the
// rematch window are paired before anything else, whatever the points, and one of them waits for
// the other until that window ends; then friends (either one listing the other) are paired with
// each other before anyone else, within the usual window.
class MatchQueue {
public:
    using Ticket = std::uint64_t;

    struct Options {
        int initialWindow = 100; // points either side at once
        int widenPerSecond = 50; // points added to the window per second of waiting
        int maxWindow = 5000;    // the window never grows past this
        GameTime botDelay{2000}; // how long a person waits before a computer opponent may come
    };

    struct Pair {
        Ticket first;
        Ticket second;
    };

    using Ties = QueueTies;

    explicit MatchQueue(Options options) : options_(options) {}

    // Queues a player; a ticket already queued is queued again with the new values.
    void Add(Ticket ticket, int points, bool isBot, GameTime now, Ties ties = Ties());
    // The account went into a match elsewhere: whoever waits to meet it again waits no more.
    void ForgetRematchWith(std::int64_t account);
    // Leaves the queue; false when the ticket was not queued.
    bool Remove(Ticket ticket);
    bool Contains(Ticket ticket) const;

    // Takes out every pair the rules allow at `now`, longest waiting first.
    std::vector<Pair> TakePairs(GameTime now);

    // How many queued people have waited past the bot delay without a computer opponent queued
    // for them.
    int PeopleWaitingForBots(GameTime now) const;

    // The window of a player who has waited `waited`.
    int Window(GameTime waited) const;

    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        Ticket ticket;
        int points;
        bool isBot;
        GameTime since;
        Ties ties;
    };

    bool Acceptable(const Entry& waiting, const Entry& other, GameTime now) const;
    // Waiting for the last opponent, whose rematch window is still open.
    static bool HeldForRematch(const Entry& entry, GameTime now);
    static bool Rematch(const Entry& a, const Entry& b, GameTime now);
    static bool Friends(const Entry& a, const Entry& b);
    // Pairs, in order of arrival, each entry with the closest in points among those `allowed`.
    template <typename Allowed> void TakeWhere(std::vector<Pair>& pairs, Allowed allowed);

    Options options_;
    std::vector<Entry> entries_; // in order of arrival
};

} // namespace bfs
