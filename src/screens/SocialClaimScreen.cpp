/*
 * Runs the name-claiming step of a provider sign-in. Showing the screen subscribes to the
 * provider's event, the claim button sends the kept token with the typed name, and the reply comes
 * back through that subscription to open the lobby or fill the box. The member pointers in names_
 * select the call, event, token and flags, so one body of code serves each provider.
 */
#include "screens/SocialClaimScreen.h"

#include "account/ServiceTexts.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"
#include "screens/SignedInReply.h"
#include "ui/TextInputBehaviour.h"

namespace bf {

// Only a reference to the names is kept, so they must outlive the screen, as static constants do.
SocialClaimScreen::SocialClaimScreen(const SocialProviderNames& names) : names_(names) {
    OnMessage(std::string(names_.claimClickMessage), [this] { onRegisterClicked(); });
    OnMessage("onErrorOkClicked", [this] { onErrorOkClicked(); });
}

Services* SocialClaimScreen::AccountService() const {
    return services;
}

void SocialClaimScreen::OnShown() {
    // A form shown again starts afresh.
    if (username_txt != nullptr) {
        username_txt->SetText("");
    }
    if (auto* account = AccountService()) {
        subscription_ =
            (account->*names_.event).Subscribe([this](Services& sender, const ServicesEventArgs& e) {
                OnServicesReply(sender, e);
            });
    }
}

void SocialClaimScreen::OnHidden() {
    subscription_.Disconnect();
}

// The handler captures this, so the subscription must not outlive the screen.
void SocialClaimScreen::OnDestroyed() {
    subscription_.Disconnect();
}

void SocialClaimScreen::onRegisterClicked() {
    auto* account = AccountService();
    if (account == nullptr) {
        GetLog().Write("SocialClaimScreen: no account service to claim a name with");
        return;
    }
    // Refers to the service's own field; signIn takes its string by value, so the call works on a
    // copy.
    const auto& token = account->*names_.keptToken;
    if (!token || token->empty()) {
        GetLog().Write("SocialClaimScreen: no provider sign-in to claim a name for");
        return;
    }
    (account->*names_.signIn)(*token, username_txt != nullptr ? username_txt->Title : std::string());
}

void SocialClaimScreen::OnServicesReply(Services& sender, const ServicesEventArgs& e) {
    SetShown(LoadingPopup, false);
    if (!e.success) {
        SignedInReply::ShowFailure(e, messageBoxUsernameTaken, messageText);
        return;
    }
    // A reply that still wants a name (an empty claim sends the token alone) did not sign the user
    // in either: the session is unchanged, so the lobby would start without one.
    const bool taken = sender.*names_.usernameTaken;
    // With both flags set and no refusal text, taken wins and NameTakenText is shown.
    if (taken || sender.*names_.usernameNeeded) {
        if (messageText != nullptr) {
            const auto& why = sender.claimRefusal;
            messageText->SetText(why && !why->empty()
                                     ? ServiceTexts::Translate(*why)
                                     : std::string(Tr(taken ? NameTakenText : NameNeededText)));
        }
        SetShown(messageBoxUsernameTaken, true);
        return;
    }
    SignedInReply::EnterLobby(sender, LoggedInScreen, Object());
}

void SocialClaimScreen::onErrorOkClicked() {
    SetShown(messageBoxUsernameTaken, false);
}

} // namespace bf
