#pragma once

#include "platform/Component.h"

#include <map>
#include <string>
#include <vector>

namespace bf {

// A skeletal-animation player: named animations with their durations, played on tracks.
class SkeletonAnimation : public Component {
public:
    struct Play {
        double time;
        int track;
        std::string animation;
        bool loop;
    };

    // The animations this skeleton's data holds, with their lengths in seconds.
    std::map<std::string, double> animations;

    // Starts an animation on a track, replacing what the track played.
    void SetAnimation(int track, const std::string& name, bool loop);

    // Length of an animation in seconds (0 when the data has no such animation).
    double Duration(const std::string& name) const;

    // What plays on a track now (empty when nothing or when a one-time animation has ended).
    std::string Current(int track) const;

    // Every animation started so far, oldest first.
    const std::vector<Play>& History() const { return history_; }

private:
    std::vector<Play> history_;
};

} // namespace bf
