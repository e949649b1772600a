#pragma once

#include <cstdint>

namespace bf {

// One ship: its anchor cell (X, Y), the number of cells it covers and its direction. A horizontal
// ship covers (X + i, Y), a vertical one (X, Y + i), for i from 0 to Size - 1. Every holder of a
// ship shares the one record (std::shared_ptr<Boat>), so moving a ship is seen by all of them.
struct Boat {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Size = 0;
    bool IsHorizontal = true;

    Boat() = default;
    // Makes a record from all four values, in the order of the fields.
    Boat(std::int32_t x, std::int32_t y, std::int32_t size, bool isHorizontal)
        : X(x), Y(y), Size(size), IsHorizontal(isHorizontal) {}

    friend bool operator==(const Boat&, const Boat&) = default;
};

} // namespace bf
