#pragma once

namespace bfs {

// Points after a match by an Elo-style rule: the winner gains K times the chance the rule gave the
// loser, at least one point, and the loser loses as much; both stay within the bounds, which keep
// points inside the rank table. Matches between the same two players count less once they have
// played a few that day, so that one person with two accounts cannot farm points: each match past
// the full ones moves half of what the one before would have, down to nothing.
class EloRating {
public:
    struct Options {
        double k = 32;
        int floor = 500;
        int ceiling = 2800;
        // Matches of the same two players in a day that move the full change.
        int fullPairMatchesPerDay = 3;
    };

    struct Result {
        int winnerPoints = 0;
        int loserPoints = 0;
    };

    explicit EloRating(Options options) : options_(options) {}

    // The new points of both players, given how many matches the two finished against each other
    // in the day before this one.
    Result Rate(int winnerPoints, int loserPoints, int earlierPairMatches = 0) const;

private:
    Options options_;
};

} // namespace bfs
