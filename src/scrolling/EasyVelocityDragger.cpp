/*
 * Feeds pointer positions, converted to scene coordinates, into the motion model and passes the
 * positions it proposes to the owner's callback. An accepted press sets startedDragging, which
 * lets later moves, releases and updates through to the model. The dragger and its driver
 * component point at each other, and whichever dies first clears the other's pointer.
 */
#include "scrolling/EasyVelocityDragger.h"

#include "platform/Scene.h"
#include "scrolling/PrivateVelocityBehaviour.h"

namespace bf {

EasyVelocityDragger::EasyVelocityDragger(Scene& scene, EasySyncPosition syncFunc, EasyOnScroll scrollFunc,
                                         bool activated)
    : veloDragging(scene.Clock()), easySyncPosition(std::move(syncFunc)), onScroll(std::move(scrollFunc)),
      scene_(&scene) {
    host = &scene.CreateObject("VelocityDragger");
    velocityBehaviour = &host->AddComponent<PrivateVelocityBehaviour>();
    velocityBehaviour->veloDragUtil = this;
    velocityBehaviour->active = activated;
    // Both callbacks capture this, which is one reason the class cannot be copied.
    veloDragging.onScroll = [this](Vector2 pos) { scrollEx(pos); };
    veloDragging.onScrollComplete = [this](bool didAutoScrolling) { onAutoScrollComplete(didAutoScrolling); };
}

EasyVelocityDragger::~EasyVelocityDragger() {
    // The scene may be going away too, so the driver is only cut loose, not destroyed.
    if (velocityBehaviour != nullptr) {
        velocityBehaviour->veloDragUtil = nullptr;
    }
}

bool EasyVelocityDragger::active() const {
    return velocityBehaviour != nullptr && velocityBehaviour->active;
}

void EasyVelocityDragger::active(bool value) {
    if (velocityBehaviour != nullptr) {
        velocityBehaviour->active = value;
    }
    if (!value) {
        // Done even when the driver is gone, since the model holds its own press and glide state.
        veloDragging.stopAll();
    }
}

Vector2 EasyVelocityDragger::ToWorld(Vector2 screen) const {
    return scene_->MainCamera().ScreenToWorld({screen.x, screen.y, 30}).XY();
}

void EasyVelocityDragger::OnDraggingStart(Vector2 pos) {
    if (hookOnStartDrag && !hookOnStartDrag(pos)) {
        // A refused press also keeps ApplyUpdate and ApplyFixedUpdate from reaching the model
        // until a later press is accepted.
        startedDragging = false;
        return;
    }
    startedDragging = true;
    if (easySyncPosition) {
        // The owner may have moved the content since the last drag, so the model takes the current
        // position before the press is recorded.
        veloDragging.setTargetPosition(easySyncPosition());
    }
    veloDragging.touchStart(ToWorld(pos));
}

void EasyVelocityDragger::OnDragging(Vector2 pos) {
    if (startedDragging) {
        veloDragging.touchMove(ToWorld(pos));
    }
}

void EasyVelocityDragger::OnDraggingEnd(Vector2) {
    if (startedDragging) {
        // The startedDragging flag stays true after the release; clearing it here would stop the
        // updates that carry the glide.
        veloDragging.touchStop();
    }
}

void EasyVelocityDragger::ApplyUpdate() {
    if (startedDragging) {
        veloDragging.ApplyUpdate();
    }
}

void EasyVelocityDragger::ApplyFixedUpdate() {
    if (startedDragging) {
        veloDragging.ApplyFixedUpdate();
    }
}

void EasyVelocityDragger::scrollEx(Vector2 pos) {
    // The owner's answer replaces the proposal: if the model proposes x = 120 and the owner clamps
    // to 100, the target becomes 100 and no overshoot builds up behind the limit.
    veloDragging.targetPosition = onScroll ? onScroll(pos) : pos;
}

void EasyVelocityDragger::onAutoScrollComplete(bool didAutoScrolling) {
    if (EasyScrollComplete) {
        EasyScrollComplete(didAutoScrolling);
    }
}

} // namespace bf
