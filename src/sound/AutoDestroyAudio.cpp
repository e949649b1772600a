#include "sound/AutoDestroyAudio.h"

#include "platform/AudioSource.h"
#include "platform/Scene.h"

namespace bf {

void AutoDestroyAudio::Update() {
    if (audioSource != nullptr && audioSource->Player().IsPlaying()) {
        return;
    }
    // Destroying hides the object, so this runs once; the callback may start new sounds.
    GetScene().Destroy(Object());
    if (auto done = std::move(feedback)) {
        done();
    }
}

} // namespace bf
