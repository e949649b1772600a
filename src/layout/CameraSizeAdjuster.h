#pragma once

#include "platform/Component.h"

namespace bf {

// Sets the main camera's orthographic size when created, so that the visible width is always
// targetScreenWidth ÷ pixelsPerUnit world units and the visible height follows the screen's shape.
class CameraSizeAdjuster : public Component {
public:
    // The screen width, in pixels, that the scene's art is drawn for.
    float targetScreenWidth = 1536;
    // Pixels of that art per world unit.
    float pixelsPerUnit = 100;

    // Applies the size for the present screen.
    void AdjustCameraSize();

protected:
    void OnCreated() override;
};

} // namespace bf
