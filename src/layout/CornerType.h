#pragma once

namespace bf {

// A corner or edge of the view that CameraCorner pins an object to; 0 names nothing.
enum class CornerType : int {
    TOP_LEFT = 1,
    TOP_RIGHT = 2,
    BOTTOM_LEFT = 3,
    BOTTOM_RIGHT = 4,
    LEFT = 5,
    RIGHT = 6,
    TOP = 7,
    BOTTOM = 8,
};

} // namespace bf
