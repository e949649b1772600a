/*
 * Holds the open challenges in one unsorted vector that is searched from the front. Open keeps the
 * rule of one challenge per account, and the Take methods remove what they return, so no challenge
 * is answered, expired or cancelled twice.
 */
#include "server/game/ChallengeBook.h"

#include <algorithm>
#include <stdexcept>

namespace bfs {

bool ChallengeBook::Involved(Account account) const {
    return std::any_of(open_.begin(), open_.end(), [account](const Challenge& each) {
        return each.challenger == account || each.target == account;
    });
}

void ChallengeBook::Open(Challenge challenge) {
    // Both sides are tested before anything is stored, so a throw leaves the book unchanged.
    if (Involved(challenge.challenger) || Involved(challenge.target)) {
        throw std::logic_error("a player stands in one open challenge at most");
    }
    open_.push_back(std::move(challenge));
}

std::optional<ChallengeBook::Challenge> ChallengeBook::TakeAnswered(Account target,
                                                                    const std::string& challengerName) {
    const auto found = std::find_if(open_.begin(), open_.end(), [&](const Challenge& each) {
        return each.target == target && each.challengerName == challengerName;
    });
    if (found == open_.end()) {
        return std::nullopt;
    }
    // Moved out first, because erase invalidates the iterator.
    auto taken = std::move(*found);
    open_.erase(found);
    return taken;
}

std::vector<ChallengeBook::Challenge> ChallengeBook::TakeExpired(GameTime now) {
    std::vector<Challenge> expired;
    std::erase_if(open_, [&](Challenge& each) {
        // The end time itself counts as expired: with until at 100, 99 stays and 100 goes.
        if (now < each.until) {
            return false;
        }
        expired.push_back(std::move(each));
        return true;
    });
    return expired;
}

// One match is enough, since Open lets no account stand in two.
std::optional<ChallengeBook::Challenge> ChallengeBook::TakeInvolving(Account account) {
    const auto found = std::find_if(open_.begin(), open_.end(), [account](const Challenge& each) {
        return each.challenger == account || each.target == account;
    });
    if (found == open_.end()) {
        return std::nullopt;
    }
    auto taken = std::move(*found);
    open_.erase(found);
    return taken;
}

} // namespace bfs
