#include "screens/SocialLoginButton.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SocialSignIn.h"
#include "platform/Translation.h"
#include "screens/SignedInReply.h"
#include "ui/NavigationMain.h"

namespace bf {

SocialLoginButton::SocialLoginButton(const SocialProviderNames& names) : names_(names) {
    OnMessage(std::string(names_.loginClickMessage), [this] { onLoginClicked(); });
}

Services* SocialLoginButton::AccountService() const {
    return services;
}

void SocialLoginButton::OnShown() {
    if (auto* account = AccountService()) {
        subscription_ =
            (account->*names_.event).Subscribe([this](Services& sender, const ServicesEventArgs& e) {
                OnServicesReply(sender, e);
            });
    }
}

void SocialLoginButton::OnHidden() {
    subscription_.Disconnect();
}

void SocialLoginButton::OnDestroyed() {
    subscription_.Disconnect();
    alive_.reset();
}

void SocialLoginButton::onLoginClicked() {
    std::weak_ptr<char> alive = alive_;
    GetPlatform().socialSignIn.SignIn(names_.provider, [this, alive](const SocialSignInResult& result) {
        if (!alive.expired()) {
            OnProviderResult(result);
        }
    });
}

void SocialLoginButton::OnProviderResult(const SocialSignInResult& result) {
    // A cancelled or failed provider sign-in leaves the screen as it was.
    if (!result.Succeeded() || result.idToken.empty()) {
        return;
    }
    // The reply is only heard while the button's section is shown; one started elsewhere would
    // leave the wait indicator up for ever.
    if (!IsActiveAndEnabled()) {
        GetLog().Write(std::string(names_.successLine) +
                       " The button is no longer shown; the sign-in is dropped.");
        return;
    }
    auto* account = AccountService();
    if (account == nullptr) {
        GetLog().Write("SocialLoginButton: no account service to sign in with");
        return;
    }
    GetLog().Write(names_.successLine);
    SetShown(LoadingPopup, true);
    (account->*names_.signIn)(result.idToken, std::nullopt);
}

void SocialLoginButton::OnServicesReply(Services& sender, const ServicesEventArgs& e) {
    SetShown(LoadingPopup, false);
    if (!e.success) {
        SignedInReply::ShowFailure(e, ErrorBox, ErrorText);
        return;
    }
    // Either flag means the reply did not sign the user in (the session is unchanged): a name has
    // to be claimed first.
    if (sender.*names_.usernameNeeded || sender.*names_.usernameTaken) {
        Navigate(ClaimScreen, true, N_("Claim username"));
        return;
    }
    if (currentSection == nullptr) {
        GetLog().Write("SocialLoginButton: no section to leave for the lobby");
        return;
    }
    SignedInReply::EnterLobby(sender, LoggedInScreen, *currentSection);
}

void SocialLoginButton::Navigate(GameObject* section, bool showHeader, const std::string& title) {
    if (section == nullptr || currentSection == nullptr) {
        GetLog().Write("SocialLoginButton: no section to go to for \"" + title + "\"");
        return;
    }
    NavigationMain::NavigateTo(*section, *currentSection, showHeader, title);
}

} // namespace bf
