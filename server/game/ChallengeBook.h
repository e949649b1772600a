#pragma once

#include "server/game/GameClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bfs {

// The open challenges between friends: who asked whom, until when. A player stands in at most one
// open challenge, as the one who asked or the one asked, so that nobody can stack them up. The book
// only keeps them; the game coordinator decides who may challenge and tells both sides.
class ChallengeBook {
public:
    using Account = std::int64_t;

    struct Challenge {
        Account challenger = 0;
        Account target = 0;
        std::string challengerName;
        std::string targetName;
        GameTime until{};
    };

    // Whether the account stands in an open challenge, either side.
    bool Involved(Account account) const;
    // Files a challenge; neither side may stand in one already.
    void Open(Challenge challenge);
    // Takes out the challenge the target was asked by the challenger named so (the name as the
    // challenge carries it), if it is open.
    std::optional<Challenge> TakeAnswered(Account target, const std::string& challengerName);
    // Takes out the challenges open past their time.
    std::vector<Challenge> TakeExpired(GameTime now);
    // Takes out the challenge the account stands in, if any (it went into a match, or away).
    std::optional<Challenge> TakeInvolving(Account account);

    std::size_t Size() const { return open_.size(); }

private:
    std::vector<Challenge> open_; // few at a time: one per pair of players asking
};

} // namespace bfs
