#include "layout/CameraExtensions.h"

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <sstream>

namespace bf {
namespace {

// Logs the refusal with the camera it concerns, so a wrongly set-up scene can be found.
bool CheckOrthographic(const Camera& camera, Log& log) {
    if (camera.orthographic) {
        return true;
    }
    std::ostringstream line;
    line << "Camera is not orthographic! (main camera at " << camera.position.x << ", " << camera.position.y
         << ", " << camera.position.z << ")";
    log.Write(line.str());
    return false;
}

} // namespace

Vector2 CameraExtensions::Extents(const Camera& camera, Log& log) {
    if (!CheckOrthographic(camera, log)) {
        return {};
    }
    const Screen& screen = camera.GetScreen();
    if (screen.height <= 0) {
        return {};
    }
    const float size = camera.orthographicSize;
    return {size * static_cast<float>(screen.width) / static_cast<float>(screen.height), size};
}

Vector2 CameraExtensions::SafeExtents(const Camera& camera, Log& log) {
    if (!CheckOrthographic(camera, log)) {
        return {};
    }
    const Screen& screen = camera.GetScreen();
    // A screen or safe area without height shows nothing; zero extents keep the callers finite.
    if (screen.height <= 0 || screen.safeArea.height <= 0) {
        return {};
    }
    const float y = camera.orthographicSize * (screen.safeArea.height / static_cast<float>(screen.height));
    const float x = (screen.safeArea.width / screen.safeArea.height) * y;
    return {x, y};
}

Vector2 CameraExtensions::BoundsMin(const Camera& camera, Log& log) {
    return camera.position.XY() - Extents(camera, log);
}

Vector2 CameraExtensions::BoundsMax(const Camera& camera, Log& log) {
    return camera.position.XY() + Extents(camera, log);
}

} // namespace bf
