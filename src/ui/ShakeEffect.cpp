/*
 * Swings an object along x in a routine, around a rest position stored when the shake began.
 */
#include "ui/ShakeEffect.h"

#include "platform/GameObject.h"

namespace bf {

void ShakeEffect::Shake() {
    // Stored only while at rest: in mid-shake the object stands to one side, and that offset would
    // become its rest position.
    if (resting_) {
        rest_ = Object().LocalPosition();
        resting_ = false;
    }
    StopAllRoutines();
    StartRoutine(Swing());
}

void ShakeEffect::OnHidden() {
    if (!resting_) {
        Object().SetLocalPosition(rest_);
        resting_ = true;
    }
}

Routine<> ShakeEffect::Swing() {
    const double end = Now() + duration;
    float side = 1;
    while (Now() < end) {
        Object().SetLocalPosition({rest_.x + side * amount, rest_.y, rest_.z});
        side = -side;
        co_await WaitSeconds{swingSeconds};
    }
    Object().SetLocalPosition(rest_);
    resting_ = true;
}

} // namespace bf
