/*
 * Restarts a music player when its object is shown and settles its first status from its volume.
 * The first activation starts a delayed check, and startupPending_ lets OnShown start it again if
 * it was cut short.
 */
#include "sound/AudioParamteres.h"

#include "platform/AudioSource.h"
#include "platform/GameObject.h"

namespace bf {

AudioSource* AudioParamteres::Source() const {
    return Object().GetComponent<AudioSource>();
}

void AudioParamteres::OnShown() {
    auto* source = Source();
    const bool meantToSound =
        Status == AudioParametersStatus::Playing || Status == AudioParametersStatus::TransitionToPlay;
    if (PlayOnActivation && source != nullptr && meantToSound && !source->Player().IsPlaying()) {
        source->Player().Play();
    }
    // A check cut short by hiding the object runs again, so the status still learns the start volume.
    if (startupPending_) {
        StartRoutine(CheckStartVolume());
    }
}

void AudioParamteres::OnFirstActivation() {
    startupPending_ = true;
    StartRoutine(CheckStartVolume());
}

Routine<> AudioParamteres::CheckStartVolume() {
    co_await WaitSeconds{0.6};
    // Cleared only after the wait, so an object hidden within the 0.6 seconds still has its check
    // pending when it is shown again.
    startupPending_ = false;
    auto* source = Source();
    if (source == nullptr) {
        co_return;
    }
    if (source->Player().Volume() <= MinVolume) {
        Status = AudioParametersStatus::Paused;
        source->Player().Pause();
    } else {
        Status = AudioParametersStatus::Playing;
    }
}

} // namespace bf
