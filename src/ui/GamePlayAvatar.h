#pragma once

#include "platform/Component.h"

#include <memory>

namespace bf {

class AvatarSpeakEffect;
class BasicAvatar;
class GameObject;
class TextDisplay;

// One player's panel on the match screen: name, portrait, energy and the speaking look.
class GamePlayAvatar : public Component {
public:
    // The energy of a full fleet: its 14 cells.
    static constexpr int FullEnergy = 14;

    // The player's name; the match controller sets it.
    TextDisplay* usernameTextMesh = nullptr;
    // The remaining energy as a decimal number.
    TextDisplay* energyTextMesh = nullptr;
    // The energy bar's fill, scaled along x.
    GameObject* energyFill = nullptr;
    // The portrait in its normal look.
    BasicAvatar* Avatar = nullptr;
    // Remaining energy: the fleet's cells less the hits taken.
    int energyNum = FullEnergy;
    // The portrait in its highlighted look, shown while the player's voice plays.
    BasicAvatar* AvatarSelected = nullptr;
    // The shake of the speaking portrait.
    AvatarSpeakEffect* avatarSpeakEffect = nullptr;
    // The player's voice clip is playing.
    bool IsPlaying = false;

    // Shows the same avatar in both looks.
    void SetAvatar(int selection);

    // Takes one unit of energy for a hit; energy never drops below 0.
    void reduceEnergy();

    // Full energy and the normal look again; a shake in progress is left to run.
    void Reset();

    // Speaks: highlighted look, shaking, and the portrait's next voice clip.
    void PlaySound();

    // End of the voice clip: the normal look again.
    void onSoundComplete();

private:
    void ShowEnergy();
    void ShowSpeaking(bool speaking);

    // Lets a clip's completion that arrives after this panel is gone do nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace bf
