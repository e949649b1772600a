#pragma once

#include <memory>
#include <string>

namespace bf {

// One audio player: a clip, a volume, looping, and play, pause and stop.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    virtual void SetClip(const std::string& clip) = 0;
    virtual const std::string& Clip() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool Loop() const = 0;

    // Plays the clip from its start.
    virtual void Play() = 0;
    // Plays another clip once over whatever plays, at the player's volume times the scale.
    virtual void PlayOneShot(const std::string& clip, float volumeScale) = 0;
    // Holds the clip where it is; UnPause carries on from there.
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void Stop() = 0;
    // Whether the clip (or a one-shot) is sounding.
    virtual bool IsPlaying() const = 0;
    // Length of a clip in seconds (0 when unknown).
    virtual double ClipLength(const std::string& clip) const = 0;
};

// Makes audio players.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::unique_ptr<AudioPlayer> CreatePlayer(const std::string& name) = 0;
};

} // namespace bf
