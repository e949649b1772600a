#pragma once

#include "platform/Audio.h"

#include <string>
#include <vector>

struct Mix_Chunk;

namespace bf {

class SdlAudioDevice;

// One player on the mixer: its clip plays on a channel of its own, one-shots on any free channel.
class SdlAudioPlayer : public AudioPlayer {
public:
    explicit SdlAudioPlayer(SdlAudioDevice& device) : device_(device) {}
    ~SdlAudioPlayer() override;

    void SetClip(const std::string& clip) override { clip_ = clip; }
    const std::string& Clip() const override { return clip_; }
    void SetVolume(float volume) override;
    float Volume() const override { return volume_; }
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }

    void Play() override;
    void PlayOneShot(const std::string& clip, float volumeScale) override;
    void Pause() override;
    void UnPause() override;
    void Stop() override;
    bool IsPlaying() const override;
    double ClipLength(const std::string& clip) const override;

private:
    struct Voice {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
    };
    // Whether the mixer still plays this player's chunk on the voice's channel (a channel is
    // reused once its sound ends).
    static bool Sounding(const Voice& voice);
    void Forget();

    SdlAudioDevice& device_;
    std::string clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool paused_ = false;
    Voice main_;
    std::vector<Voice> oneShots_;
};

} // namespace bf
