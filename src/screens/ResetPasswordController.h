#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;
class Services;
class TextInputBehaviour;

// The password-reset screen, on its section: asks the account service to mail a reset to the typed
// e-mail address and tells the user it was asked for. Registers the button messages
// "onResetPasswordClicked" and "onMessageClickedOk".
class ResetPasswordController : public Component {
public:
    // The e-mail address field; set up by the scene.
    TextInputBehaviour* textFieldInput = nullptr;
    // The account-service client, set by the scene.
    Services* servies = nullptr;
    // Tells the user that a reset was requested (its text comes from the scene); set up by the scene.
    GameObject* MessageBoxForReset = nullptr;

    // Registers the buttons' handlers.
    ResetPasswordController();

    // The account-service client in use, or null when there is none.
    Services* AccountService() const;

    // Shows the message at once, then asks for the reset unless the field is empty; the result is
    // not awaited.
    void onResetPasswordClicked();
    // Hides the message and goes back to the login screen.
    void onMessageClickedOk();

protected:
    // Empties the field: a form shown again starts afresh.
    void OnShown() override;
};

} // namespace bf
