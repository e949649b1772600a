/*
 * Requests a password reset for the typed address and confirms it with a message box. The box does
 * not depend on the service's answer, and closing it leaves the screen.
 */
#include "screens/ResetPasswordController.h"

#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

namespace bf {

ResetPasswordController::ResetPasswordController() {
    OnMessage("onResetPasswordClicked", [this] { onResetPasswordClicked(); });
    OnMessage("onMessageClickedOk", [this] { onMessageClickedOk(); });
}

Services* ResetPasswordController::AccountService() const {
    return servies;
}

void ResetPasswordController::OnShown() {
    if (textFieldInput != nullptr) {
        textFieldInput->SetText("");
    }
}

void ResetPasswordController::onResetPasswordClicked() {
    // Shown ahead of the checks, so the user sees the same message whether or not a request goes
    // out.
    SetShown(MessageBoxForReset, true);
    if (textFieldInput == nullptr || textFieldInput->Title.empty()) {
        return;
    }
    if (auto* account = AccountService()) {
        account->requestPasswordReset(textFieldInput->Title);
    } else {
        // The log entry is the only sign that nothing was sent, since the message is already up.
        GetLog().Write("ResetPasswordController: no account service, no reset is requested");
    }
}

void ResetPasswordController::onMessageClickedOk() {
    SetShown(MessageBoxForReset, false);
    NavigationMain::Back();
}

} // namespace bf
