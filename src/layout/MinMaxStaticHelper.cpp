/*
 * Keeps an object a minimum distance inside one edge of the main camera's view, checking once on
 * first activation, at once or through a delayed routine. DoCheck can also be called directly.
 */
#include "layout/MinMaxStaticHelper.h"

#include "layout/CameraExtensions.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace bf {

void MinMaxStaticHelper::OnFirstActivation() {
    if (StaticType == MinMaxType::Undefined) {
        return;
    }
    if (Delay != 0) {
        StartRoutine(CheckAfter(Delay));
    } else {
        DoCheck();
    }
}

Routine<> MinMaxStaticHelper::CheckAfter(float seconds) {
    co_await WaitSeconds{seconds};
    DoCheck();
}

// The view and position are read here, not at activation, so a delayed check sees any changes made
// during the wait.
void MinMaxStaticHelper::DoCheck() {
    const Camera& camera = GetScene().MainCamera();
    const Vector2 min = CameraExtensions::BoundsMin(camera, GetLog());
    const Vector2 max = CameraExtensions::BoundsMax(camera, GetLog());
    const Vector3 position = Object().Position();

    // How far the object stands inside its edge, and which way is inward from that edge.
    float distance = 0;
    Vector3 inward;
    switch (StaticType) {
    case MinMaxType::MinimumLeft:
        distance = position.x - min.x;
        inward = {1, 0, 0};
        break;
    case MinMaxType::MaximumRight:
        distance = max.x - position.x;
        inward = {-1, 0, 0};
        break;
    case MinMaxType::MinimumTop:
        distance = max.y - position.y;
        inward = {0, -1, 0};
        break;
    case MinMaxType::MaximumBottom:
        distance = position.y - min.y;
        inward = {0, 1, 0};
        break;
    default:
        return;
    }
    // With the left edge at -5, the object at -4.8 and StaticValue 0.5, distance is 0.2, so it
    // moves 0.3 right to -4.5.
    if (distance < StaticValue) {
        Object().SetPosition(position + inward * (StaticValue - distance));
    }
}

} // namespace bf
