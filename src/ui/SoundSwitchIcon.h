#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;
class SoundManager;

// Shows whether sound is on with one of two icons, following the sound manager's switch from frame
// to frame, however it was switched (the match's sound button, the settings checkbox, the
// remembered setting at start).
class SoundSwitchIcon : public Component {
public:
    // The icon shown while sound is on, and the one shown while it is off; set up by the scene.
    GameObject* OnIcon = nullptr;
    GameObject* OffIcon = nullptr;

protected:
    void OnFirstActivation() override;
    void Update() override;

private:
    SoundManager* manager_ = nullptr;
};

} // namespace bf
