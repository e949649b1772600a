#pragma once

#include "platform/Audio.h"
#include "platform/Component.h"

#include <memory>
#include <string>

namespace bf {

// An audio player attached to a scene object; the player is made by the platform on first use.
class AudioSource : public Component {
public:
    AudioSource() = default;
    explicit AudioSource(std::string clip, float volume = 1, bool loop = false)
        : clip_(std::move(clip)), volume_(volume), loop_(loop) {}

    // The platform's player behind this source.
    AudioPlayer& Player();

protected:
    void OnHidden() override;

private:
    std::unique_ptr<AudioPlayer> player_;
    std::string clip_;
    float volume_ = 1;
    bool loop_ = false;
};

} // namespace bf
