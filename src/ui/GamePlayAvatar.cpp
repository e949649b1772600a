#include "ui/GamePlayAvatar.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "ui/AvatarSpeakEffect.h"
#include "ui/BasicAvatar.h"

#include <string>

namespace bf {

void GamePlayAvatar::SetAvatar(int selection) {
    if (Avatar != nullptr) {
        Avatar->SetAvatar(selection);
    }
    if (AvatarSelected != nullptr) {
        AvatarSelected->SetAvatar(selection);
    }
}

void GamePlayAvatar::reduceEnergy() {
    // More hits than cells cannot come from a fair match; a bar scaled below zero would turn over.
    if (energyNum > 0) {
        --energyNum;
    }
    ShowEnergy();
}

void GamePlayAvatar::Reset() {
    energyNum = FullEnergy;
    ShowEnergy();
    ShowSpeaking(false);
    IsPlaying = false;
}

void GamePlayAvatar::PlaySound() {
    // Shown first, so that an effect on the highlighted portrait itself is active when it starts.
    ShowSpeaking(true);
    if (avatarSpeakEffect != nullptr) {
        avatarSpeakEffect->StartSpeaking();
    }
    IsPlaying = true;
    if (Avatar != nullptr) {
        Avatar->PlaySound([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired()) {
                onSoundComplete();
            }
        });
    }
}

void GamePlayAvatar::onSoundComplete() {
    if (avatarSpeakEffect != nullptr) {
        avatarSpeakEffect->StopSpeaking();
    }
    ShowSpeaking(false);
    IsPlaying = false;
}

void GamePlayAvatar::ShowEnergy() {
    if (energyTextMesh != nullptr) {
        energyTextMesh->SetText(std::to_string(energyNum));
    }
    if (energyFill != nullptr) {
        energyFill->SetLocalScale({static_cast<float>(energyNum) / static_cast<float>(FullEnergy), 1, 1});
    }
}

void GamePlayAvatar::ShowSpeaking(bool speaking) {
    if (AvatarSelected != nullptr) {
        AvatarSelected->Object().SetActive(speaking);
    }
    if (Avatar != nullptr) {
        Avatar->Object().SetActive(!speaking);
    }
}

} // namespace bf
