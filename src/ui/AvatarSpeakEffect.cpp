#include "ui/AvatarSpeakEffect.h"

#include "platform/GameObject.h"
#include "platform/Platform.h"
#include "platform/Random.h"

namespace bf {

void AvatarSpeakEffect::OnShown() {
    TakeOriginalScale();
}

void AvatarSpeakEffect::TakeOriginalScale() {
    // Once: a later showing may find the object still enlarged by a shake that its hiding ended.
    if (scaleTaken_) {
        return;
    }
    originalScale = Object().LocalScale();
    scaleTaken_ = true;
}

void AvatarSpeakEffect::StartSpeaking() {
    // Speaking can begin in the frame the portrait is first shown, before any step of the effect.
    TakeOriginalScale();
    StopAllRoutines();
    Object().SetLocalScale(originalScale * enlargementFactor);
    StartRoutine(Shake());
}

void AvatarSpeakEffect::StopSpeaking() {
    StopAllRoutines();
    Object().SetLocalScale(originalScale);
}

Routine<> AvatarSpeakEffect::Shake() {
    auto& random = GetPlatform().random;
    const Vector3 rest = Object().Position();
    while (true) {
        const float dx = random.Range(-shakeAmount, shakeAmount);
        const float dy = random.Range(-shakeAmount, shakeAmount);
        Object().SetPosition({rest.x + dx, rest.y + dy, rest.z});
        co_await WaitSeconds{shakeDuration};
        Object().SetPosition(rest);
        co_await WaitSeconds{shakeDuration};
    }
}

} // namespace bf
