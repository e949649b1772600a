/*
 * Keeps waiting tickets in order of arrival and takes out pairs that may play each other.
 * TakePairs makes three passes over the same list: agreed rematches, then friends, then everyone
 * else. Each pass removes what it matched, so a later pass sees only the remainder. An entry held
 * for a rematch stays out of the last two passes until its hold expires or is cleared.
 */
#include "server/game/MatchQueue.h"

#include <algorithm>
#include <cstdlib>

namespace bfs {

void MatchQueue::Add(Ticket ticket, int points, bool isBot, GameTime now, Ties ties) {
    // A ticket is queued at most once; adding it again moves it to the back and restarts its wait.
    Remove(ticket);
    entries_.push_back({ticket, points, isBot, now, std::move(ties)});
}

void MatchQueue::ForgetRematchWith(std::int64_t account) {
    for (auto& entry : entries_) {
        if (entry.ties.rematchWith == account) {
            // Zero means no rematch is wanted, so the entry is free for ordinary pairing at once.
            entry.ties.rematchWith = 0;
        }
    }
}

bool MatchQueue::HeldForRematch(const Entry& entry, GameTime now) {
    return entry.ties.rematchWith != 0 && now < entry.ties.rematchUntil;
}

bool MatchQueue::Rematch(const Entry& a, const Entry& b, GameTime now) {
    // Both holds must still be running and each side must name the other; points play no part.
    return HeldForRematch(a, now) && HeldForRematch(b, now) && a.ties.rematchWith == b.ties.account &&
           b.ties.rematchWith == a.ties.account;
}

bool MatchQueue::Friends(const Entry& a, const Entry& b) {
    const auto lists = [](const Entry& of, const Entry& other) {
        return other.ties.account != 0 && std::find(of.ties.friends.begin(), of.ties.friends.end(),
                                                    other.ties.account) != of.ties.friends.end();
    };
    // One side listing the other is enough. Account 0 never matches, and bots have no friends.
    return !a.isBot && !b.isBot && (lists(a, b) || lists(b, a));
}

bool MatchQueue::Remove(Ticket ticket) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [ticket](const Entry& entry) { return entry.ticket == ticket; });
    if (found == entries_.end()) {
        return false;
    }
    entries_.erase(found);
    return true;
}

bool MatchQueue::Contains(Ticket ticket) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [ticket](const Entry& entry) { return entry.ticket == ticket; });
}

int MatchQueue::Window(GameTime waited) const {
    const long long widened =
        options_.initialWindow + static_cast<long long>(options_.widenPerSecond) * waited.count() / 1000;
    return static_cast<int>(std::min<long long>(widened, options_.maxWindow));
}

bool MatchQueue::Acceptable(const Entry& waiting, const Entry& other, GameTime now) const {
    if (waiting.isBot && other.isBot) {
        return false;
    }
    if (waiting.isBot || other.isBot) {
        const Entry& person = waiting.isBot ? other : waiting;
        // With a bot, only the person's waiting time counts and points are ignored.
        return now - person.since >= options_.botDelay;
    }
    return std::abs(waiting.points - other.points) <= Window(now - waiting.since);
}

template <typename Allowed> void MatchQueue::TakeWhere(std::vector<Pair>& pairs, Allowed allowed) {
    // Entries are in order of arrival, so the first of a pair is the one who waited longer and its
    // window decides; among those it accepts, the closest in points is taken.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t best = entries_.size();
        for (std::size_t j = i + 1; j < entries_.size(); ++j) {
            if (!allowed(entries_[i], entries_[j])) {
                continue;
            }
            // The strict comparison leaves a tie with the earlier arrival.
            if (best == entries_.size() || std::abs(entries_[j].points - entries_[i].points) <
                                               std::abs(entries_[best].points - entries_[i].points)) {
                best = j;
            }
        }
        if (best != entries_.size()) {
            pairs.push_back({entries_[i].ticket, entries_[best].ticket});
            // The later index goes first; erasing i first would shift the entry at best.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(best));
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            // The next entry has moved into slot i, so i must be visited again. At 0 the unsigned
            // value wraps and the loop's increment brings it back to 0.
            --i;
        }
    }
}

std::vector<MatchQueue::Pair> MatchQueue::TakePairs(GameTime now) {
    std::vector<Pair> pairs;
    TakeWhere(pairs, [now](const Entry& a, const Entry& b) { return Rematch(a, b, now); });
    const auto free = [now](const Entry& a, const Entry& b) {
        return !HeldForRematch(a, now) && !HeldForRematch(b, now);
    };
    // Friends get first choice but must still meet the points window.
    TakeWhere(pairs, [&](const Entry& a, const Entry& b) {
        return free(a, b) && Friends(a, b) && Acceptable(a, b, now);
    });
    TakeWhere(pairs, [&](const Entry& a, const Entry& b) { return free(a, b) && Acceptable(a, b, now); });
    return pairs;
}

int MatchQueue::PeopleWaitingForBots(GameTime now) const {
    int people = 0;
    int bots = 0;
    for (const auto& entry : entries_) {
        if (entry.isBot) {
            ++bots;
        } else if (now - entry.since >= options_.botDelay && !HeldForRematch(entry, now)) {
            ++people;
        }
    }
    // Each queued bot is counted against one person: three people past the delay and one bot give
    // 2. Surplus bots give 0.
    return std::max(0, people - bots);
}

} // namespace bfs
