#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

// Makes the portrait it is on look like it speaks: enlarged, and shaking by small random steps,
// each offset held for a moment and followed by an equal rest at the rest position.
class AvatarSpeakEffect : public Component {
public:
    // Scale factor while speaking.
    float enlargementFactor = 1.2f;
    // Largest offset of a shake step along x and along y, in scene units.
    float shakeAmount = 0.1f;
    // Length of each shake step and of each rest step, in seconds.
    float shakeDuration = 0.1f;
    // The object's local scale when the effect was first shown.
    Vector3 originalScale = Vector3::One();

    // Restarts the shake from where the object is now and enlarges it.
    void StartSpeaking();

    // Stops the shake where it is (an offset step stays) and gives the object its scale back.
    void StopSpeaking();

    // Whether the shake is running.
    bool IsSpeaking() const { return RoutineCount() > 0; }

protected:
    void OnShown() override;

private:
    void TakeOriginalScale();
    Routine<> Shake();

    bool scaleTaken_ = false;
};

} // namespace bf
