#pragma once

namespace bf {

// Which edge of the view a MinMaxStaticHelper keeps its object away from.
enum class MinMaxType : int {
    MinimumLeft = 0,
    MaximumRight = 1,
    MinimumTop = 2,
    MaximumBottom = 3,
    Undefined = 4,
};

} // namespace bf
