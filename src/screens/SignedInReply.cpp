#include "screens/SignedInReply.h"

#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scene.h"
#include "screens/RememberedSettings.h"
#include "ui/NavigationMain.h"

namespace bf {

void SignedInReply::EnterLobby(const Services& sender, GameObject* lobby, GameObject& from) {
    auto& platform = from.GetScene().GetPlatform();
    RememberedSettings(platform.settings, platform.credentials)
        .SetLoginToken(sender.sessionString.value_or(""));
    if (lobby == nullptr) {
        from.GetScene().GetLog().Write("Signed in, but there is no lobby to go to");
        return;
    }
    NavigationMain::NavigateTo(*lobby, from, false, "");
}

} // namespace bf
