/*
 * Maps the main camera's aspect to a scale once on creation, clamped at both ends and linear in
 * between. The optional move follows the same three cases, and missing markers affect the move but
 * not the scale.
 */
#include "layout/ProportionalScaler.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

#include <sstream>

namespace bf {

void ProportionalScaler::OnCreated() {
    const float aspect = GetScene().MainCamera().Aspect();
    if (Debug) {
        std::ostringstream line;
        line << "aspect " << aspect << " scale " << maxScale;
        GetLog().Write(line.str());
    }

    float scale = 0;
    if (aspect <= minAspect) {
        scale = ReverseLogic ? maxScale : minScale;
        if (AdjustPositionAlso) {
            MoveTo(ReverseLogic ? maxPosition : minPosition);
        }
    } else if (aspect >= maxAspect) {
        scale = ReverseLogic ? minScale : maxScale;
        if (AdjustPositionAlso) {
            MoveTo(ReverseLogic ? minPosition : maxPosition);
        }
    } else {
        // Both end cases are ruled out here, so minAspect < aspect < maxAspect and the divisor is
        // positive. With the defaults, aspect 1.3815 gives ratio 0.25 and scale 0.85, or 0.95 with
        // ReverseLogic.
        const float ratio = (aspect - minAspect) / (maxAspect - minAspect);
        scale = ReverseLogic ? maxScale - ratio * (maxScale - minScale)
                             : minScale + ratio * (maxScale - minScale);
        if (Debug) {
            std::ostringstream line;
            line << "ratio " << ratio;
            GetLog().Write(line.str());
        }
        if (AdjustPositionAlso) {
            MoveBetween(ratio);
        }
    }

    // Depth scale is kept; x and y are overwritten.
    const Vector3 current = Object().LocalScale();
    Object().SetLocalScale({scale, scale, current.z});
}

bool ProportionalScaler::HasMarkers() {
    if (minPosition != nullptr && maxPosition != nullptr) {
        return true;
    }
    // A scene set-up error: the object keeps its place rather than the scene failing.
    GetLog().Write("ProportionalScaler on " + Object().Name() +
                   ": AdjustPositionAlso needs both minPosition and maxPosition; position left as it is");
    return false;
}

// Both markers are required even though one is used, so a half-configured object behaves the same
// at every aspect.
void ProportionalScaler::MoveTo(const GameObject* marker) {
    if (HasMarkers()) {
        Object().SetPosition(marker->Position());
    }
}

void ProportionalScaler::MoveBetween(float ratio) {
    if (!HasMarkers()) {
        return;
    }
    const Vector3 from = minPosition->Position();
    const Vector3 to = maxPosition->Position();
    Object().SetPosition(ReverseLogic ? to - (to - from) * ratio : from + (to - from) * ratio);
}

} // namespace bf
