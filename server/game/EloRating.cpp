#include "server/game/EloRating.h"

#include <algorithm>
#include <cmath>

namespace bfs {

EloRating::Result EloRating::Rate(int winnerPoints, int loserPoints, int earlierPairMatches) const {
    // The chance the rule gave the winner; the surprise of the result is what is left of 1.
    const double expected = 1.0 / (1.0 + std::pow(10.0, (loserPoints - winnerPoints) / 400.0));
    int change = std::max(1, static_cast<int>(std::lround(options_.k * (1.0 - expected))));
    // Halved once for each match of the pair beyond the full ones (the shift stays small).
    const int beyond = earlierPairMatches + 1 - options_.fullPairMatchesPerDay;
    if (beyond > 0) {
        change = beyond >= 30 ? 0 : change >> beyond;
    }
    const auto bound = [this](int points) { return std::clamp(points, options_.floor, options_.ceiling); };
    return {bound(winnerPoints + change), bound(loserPoints - change)};
}

} // namespace bfs
