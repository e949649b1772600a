#pragma once

#include "platform/Math.h"

namespace bf {

class Camera;
class Log;

// What an orthographic camera shows, in world units, worked out from the screen it draws on.
class CameraExtensions {
public:
    // Half the visible width and height: (S × W ÷ H, S); (0, 0) with a logged error when the camera
    // is not orthographic.
    static Vector2 Extents(const Camera& camera, Log& log);

    // Half the width and height of the safe area, centred on the camera; (0, 0) with a logged error
    // when the camera is not orthographic.
    static Vector2 SafeExtents(const Camera& camera, Log& log);

    // The lower-left corner of the view.
    static Vector2 BoundsMin(const Camera& camera, Log& log);

    // The upper-right corner of the view.
    static Vector2 BoundsMax(const Camera& camera, Log& log);
};

} // namespace bf
