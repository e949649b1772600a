#include "ui/RankPointsRange.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace bf {

int RankPointsRange::ProgressPercent(int points) const {
    const std::int64_t width = std::int64_t{RangeMax} - RangeMin;
    if (width == 0 || points < RangeMin) {
        return 0;
    }
    // Wide arithmetic: points near the integer limit would overflow the product, and the result is
    // the same as the narrow one wherever that one is defined.
    const std::int64_t percent = (std::int64_t{points} - RangeMin) * 100 / width;
    return static_cast<int>(
        std::clamp<std::int64_t>(percent, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::vector<RankPointsRange> RankPointsRange::Table() {
    return {{500, 1100, 0},  {1100, 1300, 1}, {1300, 1500, 2}, {1500, 1700, 3}, {1700, 1900, 4},
            {1900, 2100, 5}, {2100, 2300, 6}, {2300, 2500, 7}, {2500, 2700, 8}, {2700, 2800, 9}};
}

RankPointsRange RankPointsRange::Find(const std::vector<RankPointsRange>& ranges, int points) {
    if (ranges.empty()) {
        return {};
    }
    const auto top = std::max_element(ranges.begin(), ranges.end(),
                                      [](const auto& a, const auto& b) { return a.RangeMin < b.RangeMin; });
    if (top->RangeMin < points) {
        return *top;
    }
    for (const auto& range : ranges) {
        if (range.RangeMin <= points && points <= range.RangeMax) {
            return range;
        }
    }
    return ranges.front();
}

} // namespace bf
