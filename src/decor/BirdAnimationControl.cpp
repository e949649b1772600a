/*
 * Finds the animation player when its object is shown and leaves the timing to a routine that
 * loops without end.
 */
#include "decor/BirdAnimationControl.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/SkeletonAnimation.h"

namespace bf {

void BirdAnimationControl::OnShown() {
    if (birdSkeletonAnimation == nullptr) {
        birdSkeletonAnimation = Object().GetComponent<SkeletonAnimation>();
    }
    // The routine uses the pointer unchecked, so it must not start without a player.
    if (birdSkeletonAnimation == nullptr) {
        GetLog().Write("BirdAnimationControl on " + Object().Name() + ": no skeletal-animation player");
        return;
    }
    StartRoutine(PlayNowAndThen());
}

Routine<> BirdAnimationControl::PlayNowAndThen() {
    co_await WaitSeconds{3};
    while (true) {
        birdSkeletonAnimation->SetAnimation(0, animationName, false);
        // The play's own length is waited out first, so a 2-second play starts again after 6 to 10
        // seconds.
        co_await WaitSeconds{birdSkeletonAnimation->Duration(animationName)};
        co_await WaitSeconds{GetPlatform().random.Range(4.0f, 8.0f)};
    }
}

} // namespace bf
