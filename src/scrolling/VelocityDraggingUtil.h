#pragma once

#include "platform/Math.h"

#include <cstdint>
#include <functional>

namespace bf {

class FrameClock;

// The motion model of inertial drag scrolling in two dimensions: the content follows the pointer,
// the velocity is sampled at a fixed rate, and a fast release glides on with an exponentially
// decaying motion. It knows nothing of input or the screen.
class VelocityDraggingUtil {
public:
    // Times are read from the frame clock.
    explicit VelocityDraggingUtil(const FrameClock& clock) : clock_(&clock) {}

    // Position at the last velocity sample.
    Vector2 frame;
    // Smoothed velocity, units per second.
    Vector2 velocity;
    // The content's current position as the model knows it.
    Vector2 targetPosition;
    // Total glide distance fixed at release.
    Vector2 amplitude;
    // Pointer position of the last accepted move.
    Vector2 reference;
    // Where the glide aims, in whole units.
    Vector2 target;
    // A drag is in progress.
    bool pressed = false;
    // Velocity sampling is running.
    bool _activatedTracking = false;
    // A glide step is due in the next frame.
    bool activateAutoScroll = false;
    // Decay time constant of the glide, in milliseconds.
    std::int32_t timeConstant = 325;
    // Fixed steps since the last sample.
    std::int32_t _trackingTimesCount = 0;
    // Time of the last sample or of the release, in milliseconds.
    float timestamp = 0;
    // Pointer movement of the last accepted move.
    Vector3 lastDelta;
    // Moves the content to a position.
    std::function<void(Vector2 pos)> onScroll;
    // The drag is over: true after a glide ended, false when it ended without one.
    std::function<void(bool fromAutoDragAnimStopped)> onScrollComplete;
    // Suppresses the next completion report.
    bool stopNextCompleteEvent = false;
    // Sum of the lengths of the accepted moves since the drag began.
    float totalAbsoluteMove = 0;

    // A press at a position begins a drag from where the content is.
    void touchStart(Vector2 position);
    // The pointer moved; moves of 2 units or less on both axes are ignored.
    void touchMove(Vector2 position);
    // The pointer was lifted: a glide starts when the velocity is beyond 10 on an axis.
    void touchStop();
    // Takes one velocity sample.
    void track();
    // Runs one glide step.
    void autoScroll();
    // Moves the content to a position.
    void scroll(Vector2 value);
    // Once per frame: advances a glide by one step.
    void ApplyUpdate();
    // Once per fixed step: samples the velocity every fourth step while tracking.
    void ApplyFixedUpdate();
    // Ends a press (reporting it) and keeps a pending glide from reporting its end.
    void stopAll();
    // Tells the model where the content is, without moving it.
    void setTargetPosition(Vector2 value) { targetPosition = value; }
    // Length of the pointer's path since the drag began.
    float getTotalAbsoluteLength() const { return totalAbsoluteMove; }
    // The last accepted pointer movement.
    Vector2 getLastDelta() const { return lastDelta.XY(); }

private:
    float NowMilliseconds() const;
    void ReportComplete(bool fromAutoDragAnimStopped);

    const FrameClock* clock_;
};

} // namespace bf
