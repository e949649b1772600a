#pragma once

#include <deque>
#include <random>

namespace bf {

// The one shared source of uniform random numbers. Seedable; tests can script the next results,
// which are returned before any drawn value, in order.
class Random {
public:
    explicit Random(unsigned seed = std::random_device{}()) : engine_(seed) {}

    void Seed(unsigned seed) { engine_.seed(seed); }

    // A whole number from min up to but not including max (min when the range is empty).
    int Range(int min, int maxExclusive);

    // A real number from min to max, both included.
    float Range(float min, float max);

    // A real number from 0 to 1.
    float Value() { return Range(0.0f, 1.0f); }

    // Makes the next whole-number draws return these values (each must lie in the range asked).
    void ScriptInts(std::initializer_list<int> values) { ints_.insert(ints_.end(), values); }

    // Makes the next real-number draws return these values (each must lie in the range asked).
    void ScriptFloats(std::initializer_list<float> values) { floats_.insert(floats_.end(), values); }

    // Scripted values not yet drawn.
    std::size_t ScriptedLeft() const { return ints_.size() + floats_.size(); }

private:
    std::mt19937 engine_;
    std::deque<int> ints_;
    std::deque<float> floats_;
};

} // namespace bf
