/*
 * Imitates audio playback without sound: players compute from the device's clock and clip lengths
 * whether they would be playing, and report their actions to the device as events. Tests can then
 * read those events, filtered by action if they like.
 */
#include "platform/headless/RecordingAudioDevice.h"

#include "platform/FrameClock.h"

namespace bf {

namespace {

// Tracks one main clip and any one-shots separately. For the main clip, position_ holds the time
// played before the last pause and startedAt_ the moment it last began or resumed. The player
// refers to its device, which must outlive it.
class RecordingPlayer : public AudioPlayer {
public:
    RecordingPlayer(RecordingAudioDevice& device, std::string name)
        : device_(device), name_(std::move(name)) {}

    void SetClip(const std::string& clip) override { clip_ = clip; }
    const std::string& Clip() const override { return clip_; }
    void SetVolume(float volume) override {
        // Only a real change is recorded, so setting a new player to its initial volume of 1
        // leaves no event.
        if (volume != volume_) {
            volume_ = volume;
            Record("volume", clip_, volume);
        }
    }
    float Volume() const override { return volume_; }
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }

    void Play() override {
        startedAt_ = device_.Now();
        position_ = 0;
        playing_ = true;
        paused_ = false;
        Record("play", clip_, volume_);
    }
    void PlayOneShot(const std::string& clip, float volumeScale) override {
        // Overlapping one-shots share the latest end: a 3-second one at time 0 and a 1-second one
        // at time 1 give max(3, 2) = 3.
        oneShotEnds_ = std::max(oneShotEnds_, device_.Now() + device_.LengthOf(clip));
        Record("oneshot", clip, volume_ * volumeScale);
    }
    void Pause() override {
        // A second pause must not add the same stretch of time again, though the call is still
        // recorded.
        if (playing_ && !paused_) {
            position_ += device_.Now() - startedAt_;
            paused_ = true;
        }
        Record("pause", clip_, volume_);
    }
    void UnPause() override {
        if (playing_ && paused_) {
            startedAt_ = device_.Now();
            paused_ = false;
        }
        Record("unpause", clip_, volume_);
    }
    void Stop() override {
        playing_ = false;
        paused_ = false;
        oneShotEnds_ = 0;
        Record("stop", clip_, volume_);
    }
    bool IsPlaying() const override {
        const double now = device_.Now();
        if (now < oneShotEnds_) {
            return true;
        }
        if (!playing_ || paused_) {
            return false;
        }
        // A 3-second clip played at 10, paused at 11 and resumed at 20 has position_ 1, so it
        // counts as playing until 22.
        return loop_ || position_ + (now - startedAt_) < device_.LengthOf(clip_);
    }
    double ClipLength(const std::string& clip) const override { return device_.LengthOf(clip); }

private:
    void Record(const char* action, const std::string& clip, float volume) {
        device_.Record({device_.Now(), name_, action, clip, volume});
    }

    RecordingAudioDevice& device_;
    std::string name_;
    std::string clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    double startedAt_ = 0;
    double position_ = 0;
    double oneShotEnds_ = 0;
};

} // namespace

std::unique_ptr<AudioPlayer> RecordingAudioDevice::CreatePlayer(const std::string& name) {
    return std::make_unique<RecordingPlayer>(*this, name);
}

std::vector<RecordingAudioDevice::Event> RecordingAudioDevice::EventsOf(const std::string& action) const {
    std::vector<Event> found;
    for (const auto& event : events_) {
        if (event.action == action) {
            found.push_back(event);
        }
    }
    return found;
}

double RecordingAudioDevice::Now() const {
    // Time stands at 0 until a clock has been set.
    return clock_ ? clock_->Now() : 0;
}

double RecordingAudioDevice::LengthOf(const std::string& clip) const {
    const auto found = lengths_.find(clip);
    // A clip with no listed length counts as one second long.
    return found == lengths_.end() ? 1.0 : found->second;
}

} // namespace bf
