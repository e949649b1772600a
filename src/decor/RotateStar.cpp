#include "decor/RotateStar.h"

#include "platform/GameObject.h"
#include "platform/Platform.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>

namespace bf {

void RotateStar::OnShown() {
    // Started at every show, since hiding the star ends its routines.
    StartRoutine(WanderSpeed());
}

void RotateStar::OnFirstActivation() {
    SetRandomSpeed();
}

void RotateStar::SetRandomSpeed() {
    currentRotationSpeed = GetPlatform().random.Range(minRotationSpeed, maxRotationSpeed);
}

void RotateStar::Update() {
    Vector3 rotation = Object().LocalRotation();
    // Kept within one turn so the angle does not lose precision over a long run.
    rotation.z = std::fmod(rotation.z + currentRotationSpeed * static_cast<float>(DeltaTime()), 360.0f);
    Object().SetLocalRotation(rotation);
}

Routine<> RotateStar::WanderSpeed() {
    while (true) {
        co_await WaitSeconds{speedChangeFrequency};
        const float change = GetPlatform().random.Range(-speedVariation, speedVariation);
        currentRotationSpeed =
            std::min(std::max(currentRotationSpeed + change, minRotationSpeed), maxRotationSpeed);
    }
}

} // namespace bf
