/*
 * Keeps waiting players in a vector ordered by arrival and pairs them by scanning it from the
 * front. Add puts newcomers at the end, TakePairs removes those it matches, and Acceptable holds
 * the rule for two entries. The scans are linear, and pairing compares entries two by two.
 */
#include "server/game/MatchQueue.h"

#include <algorithm>
#include <cstdlib>

namespace bfs {

void MatchQueue::Add(Ticket ticket, int points, bool isBot, GameTime now) {
    // Removing first keeps one entry per ticket and preserves arrival order; the player's wait
    // starts again from `now`.
    Remove(ticket);
    entries_.push_back({ticket, points, isBot, now});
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
    // Multiplying before dividing keeps parts of a second: with the defaults, 2500 ms gives 100 +
    // 50 * 2500 / 1000 = 225. The wide type holds the product until the cap is applied.
    const long long widened =
        options_.initialWindow + static_cast<long long>(options_.widenPerSecond) * waited.count() / 1000;
    return static_cast<int>(std::min<long long>(widened, options_.maxWindow));
}

bool MatchQueue::Acceptable(const Entry& waiting, const Entry& other, GameTime now) const {
    if (waiting.isBot && other.isBot) {
        return false;
    }
    if (waiting.isBot || other.isBot) {
        // The bot may be the earlier entry, so the person is picked out first; only the person's
        // wait counts.
        const Entry& person = waiting.isBot ? other : waiting;
        return now - person.since >= options_.botDelay;
    }
    return std::abs(waiting.points - other.points) <= Window(now - waiting.since);
}

std::vector<MatchQueue::Pair> MatchQueue::TakePairs(GameTime now) {
    std::vector<Pair> pairs;
    // Entries are in order of arrival, so the first of a pair is the one who waited longer and its
    // window decides; among those it accepts, the closest in points is taken.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t best = entries_.size();
        for (std::size_t j = i + 1; j < entries_.size(); ++j) {
            if (!Acceptable(entries_[i], entries_[j], now)) {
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
            // The later index goes first; erasing i before it would shift the partner down by one.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(best));
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            // The next entry has moved into slot i. At i = 0 the unsigned index wraps and the
            // loop's increment brings it back to 0.
            --i;
        }
    }
    return pairs;
}

int MatchQueue::PeopleWaitingForBots(GameTime now) const {
    int people = 0;
    int bots = 0;
    for (const auto& entry : entries_) {
        if (entry.isBot) {
            ++bots;
        } else if (now - entry.since >= options_.botDelay) {
            ++people;
        }
    }
    // Queued bots are set against the people due one: three people and one bot give 2, and surplus
    // bots give 0 rather than a negative count.
    return std::max(0, people - bots);
}

} // namespace bfs
