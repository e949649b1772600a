#include "common/GameValidator.h"

#include <array>
#include <cstdint>

namespace bf {
namespace {

constexpr int BoardSize = 10;

// A scratch grid of marked cells, never the board's own occupancy grid.
class ScratchGrid {
public:
    // Marks the ship's cells; false at the first refusal.
    bool Lay(const Boat& boat) {
        if (boat.X < 0 || boat.Y < 0 || boat.Y > BoardSize - 1 || boat.X > BoardSize - 1) {
            return false;
        }
        // 64 bits: a hostile Size must not overflow the end test.
        const std::int64_t start = boat.IsHorizontal ? boat.X : boat.Y;
        if (start + static_cast<std::int64_t>(boat.Size) > BoardSize) {
            return false;
        }
        for (std::int32_t i = 0; i < boat.Size; ++i) {
            auto& cell = boat.IsHorizontal ? marked_[boat.X + i][boat.Y] : marked_[boat.X][boat.Y + i];
            if (cell) {
                return false;
            }
            cell = true;
        }
        return true;
    }

private:
    std::array<std::array<bool, BoardSize>, BoardSize> marked_{};
};

} // namespace

bool GameValidator::ValidateBoatPlacement(const std::vector<std::shared_ptr<Boat>>& boats) {
    ScratchGrid grid;
    for (const auto& boat : boats) {
        if (boat == nullptr || !grid.Lay(*boat)) {
            return false;
        }
    }
    return true;
}

bool GameValidator::ValidateBoatPlacement(std::span<const Boat> boats) {
    ScratchGrid grid;
    for (const auto& boat : boats) {
        if (!grid.Lay(boat)) {
            return false;
        }
    }
    return true;
}

bool GameValidator::ValidateShot(std::int32_t x, std::int32_t y) {
    return x >= 0 && x <= BoardSize - 1 && y >= 0 && y <= BoardSize - 1;
}

} // namespace bf
