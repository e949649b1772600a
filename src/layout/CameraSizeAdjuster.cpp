/*
 * Sizes the main orthographic camera once on creation, and again whenever AdjustCameraSize is
 * called, from the platform's current screen.
 */
#include "layout/CameraSizeAdjuster.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"

namespace bf {

void CameraSizeAdjuster::OnCreated() {
    AdjustCameraSize();
}

void CameraSizeAdjuster::AdjustCameraSize() {
    const Screen& screen = GetPlatform().screen;
    // Any of these at zero would give the camera an infinite or meaningless size.
    if (screen.width <= 0 || targetScreenWidth <= 0 || pixelsPerUnit <= 0) {
        GetLog().Write(
            "CameraSizeAdjuster on " + Object().Name() +
            ": screen width, target width and pixels per unit must be positive; camera left as it is");
        return;
    }
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    // On a 768 by 1024 screen with the defaults, 1024 / (768 / 1536) * 0.5 / 100 gives 10.24, so
    // the view is 15.36 units wide.
    GetScene().MainCamera().orthographicSize = height / (width / targetScreenWidth) * 0.5f / pixelsPerUnit;
}

} // namespace bf
