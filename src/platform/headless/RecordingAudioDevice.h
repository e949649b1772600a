#pragma once

#include "platform/Audio.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bf {

class FrameClock;

// Audio that makes no sound and keeps a record of what every player did, when and how loud.
// Clips last one second unless told otherwise.
class RecordingAudioDevice : public AudioDevice {
public:
    struct Event {
        double time;
        std::string player;
        std::string action; // "play", "oneshot", "pause", "unpause", "stop", "volume"
        std::string clip;
        float volume;
    };

    // Times are read from the clock, once it is given.
    void SetClock(const FrameClock& clock) { clock_ = &clock; }
    void SetClipLength(const std::string& clip, double seconds) { lengths_[clip] = seconds; }

    std::unique_ptr<AudioPlayer> CreatePlayer(const std::string& name) override;

    const std::vector<Event>& Events() const { return events_; }
    // Events of one action, oldest first.
    std::vector<Event> EventsOf(const std::string& action) const;
    void ClearEvents() { events_.clear(); }

    double Now() const;
    double LengthOf(const std::string& clip) const;
    void Record(Event event) { events_.push_back(std::move(event)); }

private:
    const FrameClock* clock_ = nullptr;
    std::map<std::string, double> lengths_;
    std::vector<Event> events_;
};

} // namespace bf
