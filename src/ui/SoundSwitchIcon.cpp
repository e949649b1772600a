#include "ui/SoundSwitchIcon.h"

#include "platform/GameObject.h"
#include "sound/SoundManager.h"

namespace bf {

void SoundSwitchIcon::OnFirstActivation() {
    // The scene's one sound manager lives as long as the scene; a missing one is logged here once.
    manager_ = SoundManager::GetInstance(GetScene());
}

void SoundSwitchIcon::Update() {
    if (manager_ == nullptr) {
        return;
    }
    const bool on = manager_->IsSoundOn;
    // Only a change shows or hides, so an unchanged switch costs nothing.
    for (auto [icon, shown] : {std::pair{OnIcon, on}, std::pair{OffIcon, !on}}) {
        if (icon != nullptr && icon->ActiveSelf() != shown) {
            icon->SetActive(shown);
        }
    }
}

} // namespace bf
