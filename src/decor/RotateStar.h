#pragma once

#include "platform/Component.h"

namespace bf {

// Turns its object about the axis facing the viewer at a speed that wanders at random between two
// limits.
class RotateStar : public Component {
public:
    // Lowest speed, degrees per second (negative turns the other way).
    float minRotationSpeed = -50;
    // Highest speed, degrees per second.
    float maxRotationSpeed = 50;
    // Seconds between speed changes.
    float speedChangeFrequency = 1;
    // Largest change of speed at one step, degrees per second.
    float speedVariation = 5;
    // The present speed, degrees per second.
    float currentRotationSpeed = 0;

    // Draws a new speed anywhere between the limits.
    void SetRandomSpeed();

protected:
    void OnShown() override;
    void OnFirstActivation() override;
    void Update() override;

private:
    Routine<> WanderSpeed();
};

} // namespace bf
