#pragma once

#include "common/Boat.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace bf {

// The two rule checks of the game; it holds no state.
class GameValidator {
public:
    GameValidator() = delete;

    // Whether the ships may lie as they lie: each wholly on the board and no cell shared. Touching
    // is allowed; neither the number of ships nor their sizes are checked. A missing record fails.
    static bool ValidateBoatPlacement(const std::vector<std::shared_ptr<Boat>>& boats);

    // The same check over an array of records.
    static bool ValidateBoatPlacement(std::span<const Boat> boats);

    // Whether (x, y) is a cell of the board.
    static bool ValidateShot(std::int32_t x, std::int32_t y);
};

} // namespace bf
