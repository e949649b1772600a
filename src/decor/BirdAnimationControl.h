#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

class SkeletonAnimation;

// Plays a bird's animation now and then: 3 seconds after its object is shown, then again after
// each play has ended and a further 4 to 8 seconds have passed.
class BirdAnimationControl : public Component {
public:
    // The bird's player; when the scene sets none, the one on the same object.
    SkeletonAnimation* birdSkeletonAnimation = nullptr;
    // The animation to play.
    std::string animationName = "animation";

protected:
    void OnShown() override;

private:
    Routine<> PlayNowAndThen();
};

} // namespace bf
