#pragma once

namespace bfs {

// Points after a match by an Elo-style rule: the winner gains K times the chance the rule gave the
// loser, at least one point, and the loser loses as much; both stay within the bounds, which keep
// points inside the rank table.
class EloRating {
public:
    struct Options {
        double k = 32;
        int floor = 500;
        int ceiling = 2800;
    };

    struct Result {
        int winnerPoints = 0;
        int loserPoints = 0;
    };

    explicit EloRating(Options options) : options_(options) {}

    // The new points of both players.
    Result Rate(int winnerPoints, int loserPoints) const;

private:
    Options options_;
};

} // namespace bfs
