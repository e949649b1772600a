/*
 * Keeps every started animation in a history and works out from it, on demand, what a track is
 * showing.
 */
#include "platform/SkeletonAnimation.h"

#include "platform/Log.h"

namespace bf {

void SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
    if (!animations.contains(name)) {
        GetLog().Write("Skeleton animation not found: " + name);
        return;
    }
    history_.push_back({Now(), track, name, loop});
}

double SkeletonAnimation::Duration(const std::string& name) const {
    const auto found = animations.find(name);
    return found == animations.end() ? 0 : found->second;
}

std::string SkeletonAnimation::Current(int track) const {
    // The newest play on the track decides, even when it has ended. A 2-second one-time play
    // started at 10 is current until just before 12.
    for (auto play = history_.rbegin(); play != history_.rend(); ++play) {
        if (play->track == track) {
            return play->loop || Now() < play->time + Duration(play->animation) ? play->animation : "";
        }
    }
    return "";
}

} // namespace bf
