#pragma once

#include <cmath>
#include <cstdint>

namespace bf {

// The frame loop's clock: read once per frame, the same for the whole frame. Time is counted in
// whole microseconds so that repeated steps of 1/60 s land exactly where a test expects them.
class FrameClock {
public:
    // Seconds since the loop started, as of this frame.
    double Now() const { return static_cast<double>(micros_) / 1e6; }

    // The same in microseconds.
    std::int64_t NowMicros() const { return micros_; }

    // Duration of this frame in seconds.
    double DeltaTime() const { return delta_; }

    // Number of the current frame; 0 before the first step.
    std::uint64_t Frame() const { return frame_; }

    // Starts the next frame, lasting the given seconds.
    void Advance(double seconds) {
        const auto step = static_cast<std::int64_t>(std::llround(seconds * 1e6));
        micros_ += step;
        delta_ = static_cast<double>(step) / 1e6;
        ++frame_;
    }

    static std::int64_t ToMicros(double seconds) {
        return static_cast<std::int64_t>(std::llround(seconds * 1e6));
    }

private:
    std::int64_t micros_ = 0;
    double delta_ = 0;
    std::uint64_t frame_ = 0;
};

} // namespace bf
