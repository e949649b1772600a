#pragma once

#include "common/Boat.h"

#include <ostream>

namespace bf {

// Shows a ship in test failures as "(X, Y) size S horizontal|vertical".
inline void PrintTo(const Boat& boat, std::ostream* out) {
    *out << "(" << boat.X << ", " << boat.Y << ") size " << boat.Size
         << (boat.IsHorizontal ? " horizontal" : " vertical");
}

} // namespace bf
