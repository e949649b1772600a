#pragma once

#include "platform/Math.h"

namespace bf {

// The display the scene is drawn on, in pixels.
struct Screen {
    int width = 1080;
    int height = 1920;
    // The part of the screen that notches and rounded corners leave free.
    Rect safeArea{0, 0, 1080, 1920};
    // Dots per inch of the display.
    float dpi = 160;
};

} // namespace bf
