/*
 * Shows one portrait out of a list and plays the avatar's voice clips by name through the sound
 * manager. SetAvatar stores the index from which PlaySound later builds the clip name, so the
 * voice follows the chosen avatar even when it has no portrait. AddTo fills the list in index
 * order, which the lookup in SetAvatar relies on.
 */
#include "ui/BasicAvatar.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "sound/SoundManager.h"

namespace bf {

void BasicAvatar::SetAvatar(int selection) {
    index = selection;
    for (auto* portrait : PortraitList) {
        SetShown(portrait, false);
    }
    // The index comes from the account service or the opponent's record: a value this client has no
    // portrait for leaves the portrait empty rather than failing.
    if (selection < 0 || selection >= static_cast<int>(PortraitList.size()) ||
        PortraitList[selection] == nullptr) {
        GetLog().Write("BasicAvatar: no portrait for avatar " + std::to_string(selection));
        return;
    }
    PortraitList[selection]->SetActive(true);
}

void BasicAvatar::PlaySound(std::function<void()> feedback) {
    const std::string clip = VoiceClipName(index, soundIndex);
    // Steps through 1, 2, 3, 4 and then back to 4 % 4 + 1 = 1. The turn is used up even when the
    // scene has no sound manager.
    soundIndex = soundIndex % 4 + 1;
    if (auto* manager = SoundManager::GetInstance(GetScene())) {
        manager->PlayOneTimeSoundEffect(clip, false, true, std::move(feedback));
    }
}

std::string BasicAvatar::VoiceClipName(int avatar, int clip) {
    return "avatar" + std::to_string(avatar + 1) + "_sound" + std::to_string(clip);
}

std::string BasicAvatar::PortraitImageName(int avatar) {
    return "avatar_" + std::to_string(avatar + 1);
}

BasicAvatar& BasicAvatar::AddTo(GameObject& object, Vector2 portraitSize, int drawOrder, int count) {
    auto& avatar = object.AddComponent<BasicAvatar>();
    for (int i = 0; i < count; ++i) {
        auto& portrait = object.CreateChild("Portrait" + std::to_string(i + 1));
        portrait.SetDrawOrder(drawOrder);
        portrait.AddComponent<ImageDisplay>(portraitSize, Colour{}, PortraitImageName(i));
        // Portrait 0 starts visible to match the default index of 0.
        portrait.SetActive(i == 0);
        avatar.PortraitList.push_back(&portrait);
    }
    return avatar;
}

} // namespace bf
