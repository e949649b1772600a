#pragma once

#include "account/ServicesEventArgs.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Translation.h"

#include <string>

namespace bf {

class GameObject;
class Services;
class TextDisplay;
class TextInputBehaviour;

// The password-change screen, on its section: checks the three password fields, asks the account
// service to change the password and shows the outcome. Registers the button messages
// "onPasswordChangeClicked", "OnSuccessClickedOk" and "OnFailClickedOk".
class ChangePasswordController : public Component {
public:
    // The input errors, in the order they are tested.
    static constexpr const char* CurrentPasswordEmptyText = N_("Current password can not be empty!");
    static constexpr const char* NewPasswordEmptyText = N_("New password can not be empty!");
    static constexpr const char* PasswordsDifferText =
        N_("New Password and Confirm new Password don't match!");

    // The three password fields; set up by the scene.
    TextInputBehaviour* currentPassword = nullptr;
    TextInputBehaviour* newPassword = nullptr;
    TextInputBehaviour* confirmNewPassword = nullptr;
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // Modal wait indicator; set up by the scene.
    GameObject* PopupLoading = nullptr;
    // Shown when the password was changed; set up by the scene.
    GameObject* PopupSuccess = nullptr;
    // Shown for any error, with its text in TextFieldError; set up by the scene.
    GameObject* PopupFail = nullptr;
    TextDisplay* TextFieldError = nullptr;

    // Registers the buttons' handlers.
    ChangePasswordController();

    // The account-service client in use, or null when there is none.
    Services* AccountService() const;

    // Reports the first failing check; when all pass, shows the wait indicator and asks for the change.
    void onPasswordChangeClicked();
    // The change request finished: hides the wait indicator and shows success or the service's text.
    void ServicesOnOnChangePasswordComplete(Services& sender, const ServicesEventArgs& e);
    // Shows the message in the failure box.
    void showError(const std::string& message);
    // Hides the success box and goes back to the settings screen.
    void OnSuccessClickedOk();
    // Hides the failure box; the fields keep their texts.
    void OnFailClickedOk();

protected:
    // Starts listening for change results, and keeps listening while hidden.
    void OnFirstActivation() override;
    // Empties the three fields: a form shown again starts afresh.
    void OnShown() override;
    // Stops listening.
    void OnDestroyed() override;

private:
    Event<Services&, const ServicesEventArgs&>::Subscription subscription_;
};

} // namespace bf
