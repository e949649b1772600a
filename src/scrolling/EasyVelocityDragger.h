#pragma once

#include "platform/Math.h"
#include "scrolling/VelocityDraggingUtil.h"

#include <functional>

namespace bf {

class GameObject;
class PrivateVelocityBehaviour;
class Scene;

// Binds the inertial drag model to screen input and to the owner of some scrollable content: the
// owner tells where the content is and moves it (clamping as it likes), and the dragger turns
// presses, drags and releases into moves and glides.
class EasyVelocityDragger {
public:
    // Returns the content's current position.
    using EasySyncPosition = std::function<Vector2()>;
    // Moves the content towards a proposed position and returns the position actually taken.
    using EasyOnScroll = std::function<Vector2(Vector2 pos)>;
    // Whether a drag may start at the screen position of a new press.
    using HookOnStartDrag = std::function<bool(Vector2 screenPos)>;

    // Creates the model and the driver object "VelocityDragger" in the scene, driving it when activated.
    EasyVelocityDragger(Scene& scene, EasySyncPosition syncFunc, EasyOnScroll scrollFunc, bool activated);
    // Leaves the driver object in the scene, inert.
    ~EasyVelocityDragger();
    EasyVelocityDragger(const EasyVelocityDragger&) = delete;
    EasyVelocityDragger& operator=(const EasyVelocityDragger&) = delete;

    // The driver's host object.
    GameObject* host = nullptr;
    // The per-frame driver; null once its object is gone.
    PrivateVelocityBehaviour* velocityBehaviour = nullptr;
    // The motion model.
    VelocityDraggingUtil veloDragging;
    // Where the content is.
    EasySyncPosition easySyncPosition;
    // Moves the content.
    EasyOnScroll onScroll;
    // Told when a drag is over: true after a glide ended; may be empty.
    std::function<void(bool didAutoScrolling)> EasyScrollComplete;
    // Decides whether a press may start a drag; may be empty (every press may).
    HookOnStartDrag hookOnStartDrag;
    // The last press started a drag.
    bool startedDragging = false;

    // Whether the driver reads input and advances the model.
    bool active() const;
    // Switches the driver; switching it off ends a press and silences a pending glide's report.
    void active(bool value);

    // A press at a screen position.
    void OnDraggingStart(Vector2 pos);
    // The pointer moved to a screen position.
    void OnDragging(Vector2 pos);
    // The pointer was lifted (the position is not used).
    void OnDraggingEnd(Vector2 pos);
    // Once per frame, from the driver.
    void ApplyUpdate();
    // Once per fixed step, from the driver.
    void ApplyFixedUpdate();
    // Moves the content through the owner and takes the position it reports.
    void scrollEx(Vector2 pos);
    // Passes the end of a drag on to the owner.
    void onAutoScrollComplete(bool didAutoScrolling);

    // Tells the model where the content is, without moving it.
    void setTargetPosition(Vector2 value) { veloDragging.setTargetPosition(value); }
    // Length of the pointer's path since the drag began.
    float getTotalAbsoluteLength() const { return veloDragging.getTotalAbsoluteLength(); }
    // The last accepted pointer movement.
    Vector2 getLastDelta() const { return veloDragging.getLastDelta(); }
    // Takes no action: the driver object stays.
    void Destroy() {}

private:
    // A screen position in the scene, through the main camera at a depth of 30.
    Vector2 ToWorld(Vector2 screen) const;

    Scene* scene_;
};

} // namespace bf
