#pragma once

#include "account/Services.h"
#include "platform/Component.h"

namespace bf {

class GameObject;
class TextDisplay;
class TextInputBehaviour;
class UpdateRequired;

// The login screen, on the screen's own section: applies the remembered sound switch, signs in with
// a remembered token and registers the device at start, signs in with the typed user name and
// password, and leads to the lobby, account creation and password reset. Registers the button
// messages "onEnable", "onLoginClicked", "onCreateAccountClicked" and "onForgotPasswordClicked".
class LoginController : public Component {
public:
    // The sections this screen leads to; set up by the scene.
    GameObject* LoggedInScreen = nullptr;
    GameObject* CreateAccountSection = nullptr;
    GameObject* ForgotPasswordSection = nullptr;
    // The account-service client, set by the scene.
    Services* httpsServices = nullptr;
    // The modal wait indicator shown while a sign-in runs.
    GameObject* LoadingPopup = nullptr;
    // The user name and password fields.
    TextInputBehaviour* UsernameTextInput = nullptr;
    TextInputBehaviour* PasswordTextInput = nullptr;
    // The box that tells why a sign-in failed, and its text.
    GameObject* ErrorBox = nullptr;
    TextDisplay* ErrorText = nullptr;
    // The screen that asks for a newer client.
    UpdateRequired* updateRequiredScreen = nullptr;

    // Logged when the screen first shows and signs in with a remembered token.
    static constexpr const char* TokenSignInLine = "LoginController: signing in with the remembered token";

    // Registers the buttons' handlers.
    LoginController();

    // Fills the user name field with the remembered user name and empties the password field.
    void onEnable();
    // Starts a password sign-in with the typed texts and remembers them at once.
    void onLoginClicked();
    // Hides the sign-in error box.
    void onLoginErrorOkClicked();
    // Goes to account creation, under the title "Create Account".
    void onCreateAccountClicked();
    // Goes to the password reset, under the title "Password reset".
    void onForgotPasswordClicked();

    // A sign-in ended (password or token): on success remembers the new session string as the login
    // token and goes to the lobby; on failure shows why in the error box.
    void HttpsServicesOnOnLogin(Services& sender, const ServicesEventArgs& e);
    // The device registration ended: shows the update screen when a newer client is demanded.
    void HttpsServicesOnOnRegisterDeviceCompleted(Services& sender, const ServicesEventArgs& e);

protected:
    // Subscribes the sign-in handler and applies the remembered sound switch.
    void OnCreated() override;
    // Subscribes the registration handler, signs in with a remembered token, registers the device.
    void OnFirstActivation() override;
    // Fills the form afresh (onEnable) each time the screen shows.
    void OnShown() override;
    // Drops both subscriptions.
    void OnDestroyed() override;

private:
    Services* AccountService() const;
    void ShowPopup(bool shown);
    void Navigate(GameObject* section, bool showHeader, const std::string& title);

    Services::CompletionEvent::Subscription loginSubscription_;
    Services::CompletionEvent::Subscription registrationSubscription_;
};

} // namespace bf
