#pragma once

#include "platform/Audio.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace bf {

class Log;

// Sound through SDL2_mixer. Clips are asked of a clip source by name (samples made in code) and
// otherwise loaded from the file the resolver names; each clip is made once. When the system has no
// sound device the mixer opens on SDL's silent driver instead, with one log line, so the game runs
// and its players behave the same.
class SdlAudioDevice : public AudioDevice {
public:
    // The format every clip is in: 16-bit signed stereo at 44.1 kHz.
    static constexpr int Frequency = 44100;
    static constexpr int Channels = 2;
    // Mixer channels: enough for the music, the effects and the voices at once.
    static constexpr int MixChannels = 32;

    // Mono samples of a clip at Frequency, or nothing when the source has no such clip.
    using ClipSource = std::function<std::vector<std::int16_t>(const std::string& clip)>;
    // The file of a clip, or an empty text.
    using FileResolver = std::function<std::string(const std::string& clip)>;

    SdlAudioDevice(Log& log, ClipSource source, FileResolver resolver = {});
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::unique_ptr<AudioPlayer> CreatePlayer(const std::string& name) override;

    // Whether the mixer is open (on a real device or the silent driver).
    bool Open() const { return open_; }
    // The audio driver in use ("pulseaudio", "alsa", "dummy", "disk", ...), or "none".
    std::string Driver() const;

    // The clip's sound, made on first use; null when there is none (logged once per clip, by the
    // resolver when there is one).
    Mix_Chunk* Chunk(const std::string& clip);
    double LengthOf(const std::string& clip);

    // Every clip started so far, in order (plays and one-shots).
    const std::vector<std::string>& Started() const { return started_; }
    void NoteStarted(const std::string& clip) { started_.push_back(clip); }

private:
    bool OpenMixer();

    struct Clip {
        std::vector<std::int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    Log& log_;
    ClipSource source_;
    FileResolver resolver_;
    bool open_ = false;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
    std::set<std::string> missing_;
    std::vector<std::string> started_;
};

} // namespace bf
