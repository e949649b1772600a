/*
 * Turns pointer moves into content positions and, after a fast release, lets the content glide on.
 * touchStart resets the drag, touchMove shifts targetPosition through scroll and its callback, and
 * ApplyFixedUpdate samples that position into a smoothed velocity. touchStop either turns this
 * velocity into an amplitude and a target or reports completion at once; ApplyUpdate then runs the
 * glide one step per call. Sampling and glide share the timestamp field, so the release sets it
 * anew.
 */
#include "scrolling/VelocityDraggingUtil.h"

#include "platform/FrameClock.h"

#include <cmath>

namespace bf {

namespace {

bool Beyond(Vector2 v, float limit) {
    return v.x > limit || v.x < -limit || v.y > limit || v.y < -limit;
}

} // namespace

float VelocityDraggingUtil::NowMilliseconds() const {
    return static_cast<float>(clock_->Now() * 1000.0);
}

void VelocityDraggingUtil::ReportComplete(bool fromAutoDragAnimStopped) {
    if (onScrollComplete) {
        onScrollComplete(fromAutoDragAnimStopped);
    }
}

void VelocityDraggingUtil::touchStart(Vector2 position) {
    reference = position;
    stopNextCompleteEvent = false;
    pressed = true;
    // With no amplitude, a glide step still pending from an earlier release returns at once in
    // autoScroll, without moving the content or reporting.
    amplitude = {};
    velocity = {};
    frame = targetPosition;
    _activatedTracking = true;
    _trackingTimesCount = 0;
    lastDelta = {};
    timestamp = NowMilliseconds();
    totalAbsoluteMove = 0;
}

void VelocityDraggingUtil::touchMove(Vector2 position) {
    if (!pressed) {
        return;
    }
    // Old minus new, so subtracting it moves the content along with the pointer: from 10 to 15
    // gives -5, and the content goes up by 5.
    const Vector2 d = reference - position;
    // Jitter of a resting finger is not a move; it adds up until one axis goes beyond 2.
    if (!Beyond(d, 2)) {
        return;
    }
    reference = position;
    lastDelta = {-d.x, -d.y, 0};
    totalAbsoluteMove += d.Length();
    scroll(targetPosition - d);
}

void VelocityDraggingUtil::scroll(Vector2 value) {
    targetPosition = value;
    if (onScroll) {
        onScroll(value);
    }
}

void VelocityDraggingUtil::track() {
    const float now = NowMilliseconds();
    const float elapsed = now - timestamp;
    timestamp = now;
    const Vector2 delta = targetPosition - frame;
    frame = targetPosition;
    // The added millisecond keeps the division valid when no time has passed. A move of 20 in 79
    // ms gives 20 * 12.5 = 250 units per second, which from rest is smoothed to 200.
    const Vector2 v = delta * (1000.0f / (1 + elapsed));
    velocity = v * 0.8f + velocity * 0.2f;
}

void VelocityDraggingUtil::touchStop() {
    if (!pressed) {
        return;
    }
    pressed = false;
    _activatedTracking = false;
    if (Beyond(velocity, 10)) {
        amplitude = velocity * 0.8f;
        // Whole units, halves to the even neighbour: the default rounding mode, which nothing in
        // the program changes.
        target = {std::nearbyint(targetPosition.x + amplitude.x),
                  std::nearbyint(targetPosition.y + amplitude.y)};
        timestamp = NowMilliseconds();
        activateAutoScroll = true;
    } else if (!stopNextCompleteEvent) {
        ReportComplete(false);
    }
}

void VelocityDraggingUtil::autoScroll() {
    if (amplitude.x == 0 && amplitude.y == 0) {
        return;
    }
    // The distance left shrinks by the factor e every timeConstant. An amplitude of 400 is about
    // 147 short of the target after 325 ms and comes within 100, where the glide ends, after about
    // 450 ms.
    const float decay = std::exp(-(NowMilliseconds() - timestamp) / static_cast<float>(timeConstant));
    const Vector2 delta = amplitude * -decay;
    if (Beyond(delta, 100)) {
        scroll(target + delta);
        activateAutoScroll = true;
        return;
    }
    // The glide ends where its last step left the content, short of the target.
    if (!stopNextCompleteEvent) {
        ReportComplete(true);
    }
}

void VelocityDraggingUtil::ApplyUpdate() {
    if (activateAutoScroll) {
        // Cleared before the step, because autoScroll sets it again when another step is due.
        activateAutoScroll = false;
        autoScroll();
    }
}

void VelocityDraggingUtil::ApplyFixedUpdate() {
    if (!_activatedTracking) {
        return;
    }
    if (_trackingTimesCount >= 3) {
        track();
        _trackingTimesCount = 0;
    } else {
        ++_trackingTimesCount;
    }
}

void VelocityDraggingUtil::stopAll() {
    if (activateAutoScroll) {
        stopNextCompleteEvent = true;
    }
    if (pressed) {
        pressed = false;
        ReportComplete(false);
    }
}

} // namespace bf
