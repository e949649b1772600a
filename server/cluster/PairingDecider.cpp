/*
 * Keeps a table of offered searchers and turns it into matches. A searcher is known by instance
 * and ticket; ids_ maps that pair to a local id, under which entries_ and the queue hold it, so
 * the three must change together. Offer adds or refreshes, Remove takes out of all three, and
 * Decide expires stale entries before it pairs. Assigned searchers move to assigned_, which holds
 * back late repeats.
 */
#include "server/cluster/PairingDecider.h"

namespace bfs {

void PairingDecider::Offer(const Searcher& searcher, GameTime now) {
    const Key key{searcher.instance, searcher.ticket};
    if (const auto held = assigned_.find(key); held != assigned_.end()) {
        // Say offer 7 is assigned at 10000 with a hold of 3000 ms: a repeat of 7 at 11000 is
        // ignored, offer 8 is accepted at once, and 7 counts again from 13000.
        if (searcher.offer <= held->second.first && now < held->second.second) {
            return; // a repeat of an offer assigned already
        }
        assigned_.erase(held);
    }
    if (const auto known = ids_.find(key); known != ids_.end()) {
        auto& entry = entries_.at(known->second);
        // A repeat keeps the entry alive but leaves its points and start time as first offered, so
        // its place in the queue stays. The highest offer number is kept because Decide records
        // it.
        entry.lastHeard = now;
        entry.searcher.offer = std::max(entry.searcher.offer, searcher.offer);
        return;
    }
    const auto id = nextId_++;
    ids_.emplace(key, id);
    entries_.emplace(id, Entry{searcher, now});
    // The queue's window widens from the time the searcher started, on its own instance.
    queue_.Add(id, searcher.points, false, now - searcher.waited);
}

void PairingDecider::Remove(MatchQueue::Ticket id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    ids_.erase({found->second.searcher.instance, found->second.searcher.ticket});
    queue_.Remove(id);
    entries_.erase(found);
}

void PairingDecider::Withdraw(const std::string& instance, std::uint64_t ticket) {
    if (const auto known = ids_.find({instance, ticket}); known != ids_.end()) {
        Remove(known->second);
    }
}

void PairingDecider::Forget(const std::string& instance) {
    // The ids are gathered first because Remove erases from entries_, which would invalidate the
    // iterator of a loop over it.
    std::vector<MatchQueue::Ticket> gone;
    for (const auto& [id, entry] : entries_) {
        if (entry.searcher.instance == instance) {
            gone.push_back(id);
        }
    }
    for (const auto id : gone) {
        Remove(id);
    }
}

void PairingDecider::Expire(GameTime now) {
    std::vector<MatchQueue::Ticket> stale;
    for (const auto& [id, entry] : entries_) {
        if (now - entry.lastHeard > options_.expiry) {
            stale.push_back(id);
        }
    }
    for (const auto id : stale) {
        Remove(id);
    }
    std::erase_if(assigned_, [now](const auto& held) { return now >= held.second.second; });
}

std::vector<PairingDecider::Assignment> PairingDecider::Decide(GameTime now) {
    Expire(now);
    std::vector<Assignment> assignments;
    for (const auto& pair : queue_.TakePairs(now)) {
        // The searchers are copied here, since their entries are erased below. Every id in the
        // queue must have an entry, or at() throws.
        Assignment assignment{entries_.at(pair.first).searcher, entries_.at(pair.second).searcher};
        for (const auto* searcher : {&assignment.first, &assignment.second}) {
            assigned_[{searcher->instance, searcher->ticket}] = {searcher->offer,
                                                                 now + options_.assignedHold};
        }
        // TakePairs took both out of the queue already.
        for (const auto id : {pair.first, pair.second}) {
            const auto found = entries_.find(id);
            ids_.erase({found->second.searcher.instance, found->second.searcher.ticket});
            entries_.erase(found);
        }
        assignments.push_back(std::move(assignment));
    }
    return assignments;
}

} // namespace bfs
