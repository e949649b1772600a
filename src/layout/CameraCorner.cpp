/*
 * Places an object on a corner or edge of what the main camera sees. The lifecycle hooks all go
 * through AttachToCorner, which reads the camera anew at each call and stores nothing. A camera
 * change between calls therefore has no effect until the next one.
 */
#include "layout/CameraCorner.h"

#include "layout/CameraExtensions.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace bf {

void CameraCorner::OnCreated() {
    AttachToCorner(Object(), Corner);
}

void CameraCorner::OnFirstActivation() {
    AttachToCorner(Object(), Corner);
}

void CameraCorner::OnShown() {
    if (ConstantUpdate) {
        AttachToCorner(Object(), Corner);
    }
}

void CameraCorner::AttachToCorner(GameObject& object, CornerType corner) {
    const Camera& camera = GetScene().MainCamera();
    const Vector2 extents = SafeArea ? CameraExtensions::SafeExtents(camera, GetLog())
                                     : CameraExtensions::Extents(camera, GetLog());
    // The extents are half sizes measured from the camera's centre: a camera at x = 2 with
    // extents.x = 5 gives left = -3 and right = 7.
    const float cx = camera.position.x;
    const float cy = camera.position.y;
    const float left = cx - extents.x;
    const float right = cx + extents.x;
    const float top = cy + extents.y;
    const float bottom = cy - extents.y;

    Vector3 position = object.Position();
    switch (corner) {
    case CornerType::TOP_LEFT:
        position = {left, top, position.z};
        break;
    case CornerType::TOP_RIGHT:
        position = {right, top, position.z};
        break;
    case CornerType::BOTTOM_LEFT:
        position = {left, bottom, position.z};
        break;
    case CornerType::BOTTOM_RIGHT:
        position = {right, bottom, position.z};
        break;
    case CornerType::LEFT:
        position = {left, cy, position.z};
        break;
    case CornerType::RIGHT:
        position = {right, cy, position.z};
        break;
    // LEFT and RIGHT also centre the object on the camera's y, but TOP and BOTTOM change y alone.
    case CornerType::TOP:
        position.y = top;
        break;
    case CornerType::BOTTOM:
        position.y = bottom;
        break;
    // Returning here skips SetPosition, so an unset or unknown corner leaves the object untouched.
    default:
        return;
    }
    object.SetPosition(position);
}

} // namespace bf
