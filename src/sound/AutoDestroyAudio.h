#pragma once

#include "platform/Component.h"

#include <functional>

namespace bf {

class AudioSource;

// Watches a temporary effect player: once it falls silent, discards the player's object and reports.
class AutoDestroyAudio : public Component {
public:
    AutoDestroyAudio() = default;
    AutoDestroyAudio(AudioSource* source, std::function<void()> done)
        : audioSource(source), feedback(std::move(done)) {}

    // The temporary player watched.
    AudioSource* audioSource = nullptr;
    // Called once after the player is discarded; may be empty.
    std::function<void()> feedback;

protected:
    void Update() override;
};

} // namespace bf
