/*
 * Returns scripted values while there are some and otherwise draws from the engine; whole and real
 * numbers have separate queues, and a scripted result leaves the engine's sequence where it was.
 */
#include "platform/Random.h"

#include <stdexcept>
#include <string>

namespace bf {

int Random::Range(int min, int maxExclusive) {
    if (!ints_.empty()) {
        const int value = ints_.front();
        ints_.pop_front();
        // The value has already left the queue when this throws. An empty range has no upper limit
        // to test.
        if (value < min || (value >= maxExclusive && maxExclusive > min)) {
            throw std::logic_error("scripted random value " + std::to_string(value) + " outside [" +
                                   std::to_string(min) + ", " + std::to_string(maxExclusive) + ")");
        }
        return value;
    }
    if (maxExclusive <= min) {
        return min;
    }
    // The distribution includes both ends, hence the - 1: Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
}

float Random::Range(float min, float max) {
    if (!floats_.empty()) {
        const float value = floats_.front();
        floats_.pop_front();
        if (value < min || value > max) {
            throw std::logic_error("scripted random value " + std::to_string(value) + " outside [" +
                                   std::to_string(min) + ", " + std::to_string(max) + "]");
        }
        return value;
    }
    if (max <= min) {
        return min;
    }
    const float unit = std::generate_canonical<float, 24>(engine_);
    return min + unit * (max - min);
}

} // namespace bf
