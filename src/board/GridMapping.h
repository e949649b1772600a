#pragma once

#include <cstdint>

namespace bf {

// Where a board's anchor cells lie in the board's own space: cell (X, Y) is shown at
// x = originX + pitchX * X, y = originY - pitchY * Y. Each pitch serves its own axis only.
struct GridMapping {
    double originX;
    double pitchX;
    double originY;
    double pitchY;

    // The display x of a column.
    constexpr double XOf(std::int32_t column) const { return originX + pitchX * column; }
    // The display y of a row (rows grow downward).
    constexpr double YOf(std::int32_t row) const { return originY - pitchY * row; }
};

// The player's large board; revealed opponent ships use it too.
inline constexpr GridMapping LargeBoardMapping{-7.228, 1.3225555, 2.8, 1.32};

// The mini board, the small copy of the player's fleet shown while shooting.
inline constexpr GridMapping MiniBoardMapping{-2.428, 0.5581111, 2.449, 0.5557778};

} // namespace bf
