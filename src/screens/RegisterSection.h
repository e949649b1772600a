#pragma once

#include "account/Services.h"
#include "platform/Component.h"

namespace bf {

class GameObject;
class TextInputBehaviour;

// The account-creation screen, on the screen's own section: sends the typed user name, e-mail
// address and password to the account service and shows one of five message boxes, chosen by the
// service's error text. Registers "onRegisterClicked", "onErrorOkClicked" and
// "onRegisterSuccessOkClicked" (both OK messages take the box to hide as their object argument).
class RegisterSection : public Component {
public:
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // The three input fields.
    TextInputBehaviour* username_txt = nullptr;
    TextInputBehaviour* email_txt = nullptr;
    TextInputBehaviour* password_txt = nullptr;
    // The message boxes: created, e-mail taken, user name taken, password refused, anything else.
    GameObject* messageBoxSuccess = nullptr;
    GameObject* messageBoxEmailTaken = nullptr;
    GameObject* messageBoxUsernameTaken = nullptr;
    GameObject* messageBoxPasswordBad = nullptr;
    GameObject* messageBoxRequiredFields = nullptr;
    // The register button, hidden while the request runs.
    GameObject* RegisterBtn = nullptr;
    // The modal wait indicator.
    GameObject* LoadingPopup = nullptr;

    // Registers the buttons' handlers.
    RegisterSection();

    // Sends the registration with the three typed texts.
    void onRegisterClicked();
    // The registration ended: shows the box that fits the outcome.
    void ServicesOnOnRegisterUserCompleted(Services& sender, const ServicesEventArgs& e);
    // Hides an error box.
    void onErrorOkClicked(GameObject* src);
    // Hides the success box and returns to the login screen.
    void onRegisterSuccessOkClicked(GameObject* src);

    // The error box for a refusal text: the first of "email", "username", "password" (case
    // sensitive) that the text contains, otherwise the required-fields box.
    GameObject* ErrorBoxFor(const std::string& error) const;

protected:
    // Subscribes the result handler for the life of the screen.
    void OnFirstActivation() override;
    // Empties the three fields: a form shown again starts afresh.
    void OnShown() override;
    void OnDestroyed() override;

private:
    Services* AccountService() const;

    Services::CompletionEvent::Subscription subscription_;
};

} // namespace bf
