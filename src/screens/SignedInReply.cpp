/*
 * Finishes a sign-in attempt for the screens that share it: a success stores the session and then
 * navigates, a failure becomes text in a box. No state is held here; everything comes from the
 * arguments.
 */
#include "screens/SignedInReply.h"

#include "account/ServiceTexts.h"
#include "account/Services.h"
#include "account/ServicesEventArgs.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scene.h"
#include "platform/Translation.h"
#include "screens/RememberedSettings.h"
#include "ui/NavigationMain.h"

namespace bf {

void SignedInReply::EnterLobby(const Services& sender, GameObject* lobby, GameObject& from) {
    auto& platform = from.GetScene().GetPlatform();
    // Written before the lobby check, so the session is remembered even when there is no lobby to
    // open.
    RememberedSettings(platform.settings, platform.credentials)
        .SetLoginToken(sender.sessionString.value_or(""));
    if (lobby == nullptr) {
        from.GetScene().GetLog().Write("Signed in, but there is no lobby to go to");
        return;
    }
    NavigationMain::NavigateTo(*lobby, from, false, "");
}

std::string SignedInReply::FailureText(const ServicesEventArgs& e) {
    // Without both a refusal and a non-empty text, the player gets the unreachable message.
    if (e.refused && e.error && !e.error->empty()) {
        return ServiceTexts::Translate(*e.error);
    }
    return Tr(UnreachableText);
}

void SignedInReply::ShowFailure(const ServicesEventArgs& e, GameObject* box, TextDisplay* text) {
    if (text != nullptr) {
        text->SetText(FailureText(e));
    }
    if (box != nullptr) {
        box->SetActive(true);
    }
}

} // namespace bf
