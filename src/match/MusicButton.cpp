#include "match/MusicButton.h"

#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "sound/SoundManager.h"

namespace bf {

MusicButton::MusicButton() {
    OnMessage("onToggleSound", [this] { onToggleSound(); });
}

void MusicButton::onToggleSound() {
    // Without a sound manager there is no switch to invert; the lookup has logged that.
    auto* manager = SoundManager::GetInstance(GetScene());
    if (manager == nullptr) {
        return;
    }
    manager->IsSoundOn = !manager->IsSoundOn;
    auto& settings = GetPlatform().settings;
    if (manager->IsSoundOn) {
        manager->EnableAllMusic();
        settings.SetString(SoundSetting, "on");
    } else {
        manager->DisableAllMusic();
        settings.SetString(SoundSetting, "off");
    }
    settings.Save();
}

} // namespace bf
