#pragma once

#include <vector>

namespace bf {

// One rank: the points it spans (both ends included) and its number, which is also the position of
// its icon. Neighbouring ranks share their boundary value.
struct RankPointsRange {
    int RangeMin = 0;
    int RangeMax = 0;
    int RankIndex = 0;

    constexpr RankPointsRange() = default;
    constexpr RankPointsRange(int min, int max, int index) : RangeMin(min), RangeMax(max), RankIndex(index) {}

    friend bool operator==(const RankPointsRange&, const RankPointsRange&) = default;

    // How far the points have come within this rank, in whole percent truncated toward zero: above
    // 100 for points past the top (the progress bar limits it), 0 for a range of width 0 and for
    // points below the range (a player below every rank is shown at the start of rank 0).
    int ProgressPercent(int points) const;

    // The ten ranks in order, rank 0 first.
    static std::vector<RankPointsRange> Table();

    // The rank for the points in a table: every score above the highest bottom belongs to that rank;
    // otherwise the first range holding the points, so a shared boundary goes to the lower rank.
    // Points below every range (under 500 in the client's table) get the first range, rank 0.
    static RankPointsRange Find(const std::vector<RankPointsRange>& ranges, int points);
};

} // namespace bf
