/*
 * Runs the sign-in form and the start-up requests to the account service. Button messages and the
 * screen's life-cycle calls start a password or token sign-in, and both end in
 * HttpsServicesOnOnLogin, which hides the wait indicator and goes to the lobby or shows the error
 * box. Device registration runs beside this and can lead to the update screen. Remembered settings
 * are read anew wherever they are needed, so the controller keeps no copy of them.
 */
#include "screens/LoginController.h"

#include "common/FormUrlCodec.h"
#include "match/UpdateRequired.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Translation.h"
#include "screens/RememberedSettings.h"
#include "screens/SignedInReply.h"
#include "sound/SoundManager.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

namespace bf {

LoginController::LoginController() {
    OnMessage("onEnable", [this] { onEnable(); });
    OnMessage("onLoginClicked", [this] { onLoginClicked(); });
    OnMessage("onCreateAccountClicked", [this] { onCreateAccountClicked(); });
    OnMessage("onForgotPasswordClicked", [this] { onForgotPasswordClicked(); });
    OnMessage("onLoginErrorOkClicked", [this] { onLoginErrorOkClicked(); });
}

Services* LoginController::AccountService() const {
    return httpsServices;
}

void LoginController::OnCreated() {
    if (auto* services = AccountService()) {
        loginSubscription_ = services->onLogin.Subscribe(
            [this](Services& sender, const ServicesEventArgs& e) { HttpsServicesOnOnLogin(sender, e); });
    } else {
        GetLog().Write("LoginController: no account service, sign-ins are not handled");
    }
    const RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    // Only a remembered "off" is applied; otherwise the sound manager is left as it is. This runs
    // even without an account service.
    if (remembered.IsSoundOff()) {
        if (auto* sound = SoundManager::GetInstance(GetScene())) {
            sound->DisableAllMusic();
            sound->IsSoundOn = false;
        }
    }
}

void LoginController::OnFirstActivation() {
    auto* services = AccountService();
    if (services == nullptr) {
        return;
    }
    // Subscribed before RegisterDevice is called below, so the reply finds its handler.
    registrationSubscription_ =
        services->onRegisterDeviceCompleted.Subscribe([this](Services& sender, const ServicesEventArgs& e) {
            HttpsServicesOnOnRegisterDeviceCompleted(sender, e);
        });
    const RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    // The wait indicator shown here is hidden again by the sign-in handler. The device is
    // registered with or without a token, and without waiting for the sign-in to end.
    if (remembered.HasLoginToken()) {
        GetLog().Write(std::string(TokenSignInLine));
        services->loginViaToken(*remembered.LoginToken());
        ShowPopup(true);
    }
    services->RegisterDevice();
}

void LoginController::OnDestroyed() {
    // Both handlers capture this, so they must not stay subscribed after the controller is gone.
    loginSubscription_.Disconnect();
    registrationSubscription_.Disconnect();
}

void LoginController::OnShown() {
    onEnable();
}

void LoginController::onEnable() {
    // A form shown again starts afresh; only the user name is offered again, never a password.
    const RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    if (UsernameTextInput != nullptr) {
        UsernameTextInput->SetText(remembered.Username());
    }
    if (PasswordTextInput != nullptr) {
        PasswordTextInput->SetText("");
    }
}

void LoginController::onLoginClicked() {
    auto* services = AccountService();
    if (services == nullptr) {
        GetLog().Write("LoginController: no account service to sign in with");
        return;
    }
    // A field that the scene did not set counts as empty text, and the service is still asked.
    const std::string username = UsernameTextInput != nullptr ? UsernameTextInput->Title : std::string();
    const std::string password = PasswordTextInput != nullptr ? PasswordTextInput->Title : std::string();
    ShowPopup(true);
    services->login(username, password);
    RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    // Stored before the outcome is known, so onEnable offers the name again even after a refused
    // sign-in.
    remembered.SetUsername(username, SaveNow::Yes);
    remembered.SetPassword(password);
}

void LoginController::onLoginErrorOkClicked() {
    SetShown(ErrorBox, false);
}

void LoginController::onCreateAccountClicked() {
    // N_ only marks the title for translation, so Navigate receives, and may log, the source text.
    Navigate(CreateAccountSection, true, N_("Create Account"));
}

void LoginController::onForgotPasswordClicked() {
    Navigate(ForgotPasswordSection, true, N_("Password reset"));
}

void LoginController::HttpsServicesOnOnLogin(Services& sender, const ServicesEventArgs& e) {
    // Hidden first on either outcome, so the modal indicator does not stay over the lobby or the
    // error box.
    ShowPopup(false);
    if (e.success) {
        SignedInReply::EnterLobby(sender, LoggedInScreen, Object());
    } else {
        SignedInReply::ShowFailure(e, ErrorBox, ErrorText);
    }
    GetLog().Write(std::string("HttpsServicesOnOnLogin success: ") + (e.success ? "true" : "false"));
}

void LoginController::HttpsServicesOnOnRegisterDeviceCompleted(Services& sender, const ServicesEventArgs&) {
    // The demand is read from the service's state; the event's success flag plays no part here.
    if (!sender.updateRequired) {
        return;
    }
    if (updateRequiredScreen == nullptr) {
        GetLog().Write("LoginController: an update is demanded but there is no update screen");
        return;
    }
    // The address is form-encoded: "%2F" becomes "/", for example. A missing address is passed on
    // as empty text.
    updateRequiredScreen->Show(FormUrlCodec::Decode(sender.updateUrl.value_or("")));
}

void LoginController::ShowPopup(bool shown) {
    SetShown(LoadingPopup, shown);
}

void LoginController::Navigate(GameObject* section, bool showHeader, const std::string& title) {
    if (section == nullptr) {
        GetLog().Write("LoginController: no section to go to for \"" + title + "\"");
        return;
    }
    NavigationMain::NavigateTo(*section, Object(), showHeader, title);
}

} // namespace bf
