/*
 * Runs a form that changes a password: a click checks the fields and sends the request, and a
 * completion event later hides the wait indicator and opens the success or failure box. Buttons
 * are bound in the constructor, but the service event only on first activation, because `services`
 * is still null during construction. The fields may be emptied while a request runs, so the
 * outcome is handled without reading them.
 */
#include "screens/ChangePasswordController.h"

#include "account/ServiceTexts.h"
#include "account/Services.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Translation.h"
#include "screens/RememberedSettings.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

namespace bf {

namespace {

std::string TextOf(const TextInputBehaviour* field) {
    // A field that is not set reads as empty, so it fails one of the checks on click.
    return field != nullptr ? field->Title : std::string();
}

} // namespace

ChangePasswordController::ChangePasswordController() {
    OnMessage("onPasswordChangeClicked", [this] { onPasswordChangeClicked(); });
    OnMessage("OnSuccessClickedOk", [this] { OnSuccessClickedOk(); });
    OnMessage("OnFailClickedOk", [this] { OnFailClickedOk(); });
}

Services* ChangePasswordController::AccountService() const {
    return services;
}

void ChangePasswordController::OnFirstActivation() {
    if (auto* account = AccountService()) {
        subscription_ =
            account->onChangePasswordComplete.Subscribe([this](Services& sender, const ServicesEventArgs& e) {
                ServicesOnOnChangePasswordComplete(sender, e);
            });
    } else {
        GetLog().Write("ChangePasswordController: no account service to listen to");
    }
}

void ChangePasswordController::OnShown() {
    for (auto* field : {currentPassword, newPassword, confirmNewPassword}) {
        if (field != nullptr) {
            field->SetText("");
        }
    }
}

void ChangePasswordController::OnDestroyed() {
    // The handler captures this object, so it must not stay subscribed after the object is gone.
    subscription_.Disconnect();
}

void ChangePasswordController::onPasswordChangeClicked() {
    const std::string current = TextOf(currentPassword);
    const std::string changed = TextOf(newPassword);
    if (current.empty()) {
        showError(Tr(CurrentPasswordEmptyText));
        return;
    }
    if (changed.empty()) {
        showError(Tr(NewPasswordEmptyText));
        return;
    }
    // Tested after the empty checks, so two blank new fields are reported as empty instead of
    // passing as a match.
    if (changed != TextOf(confirmNewPassword)) {
        showError(Tr(PasswordsDifferText));
        return;
    }
    auto* account = AccountService();
    if (account == nullptr) {
        GetLog().Write("ChangePasswordController: no account service, the password is not changed");
        return;
    }
    // Shown before the request, so that a reply given during the call would still find the
    // indicator up and hide it.
    SetShown(PopupLoading, true);
    account->changePassword(current, changed);
}

void ChangePasswordController::ServicesOnOnChangePasswordComplete(Services& sender,
                                                                  const ServicesEventArgs& e) {
    SetShown(PopupLoading, false);
    // On success the new password comes from the service, since OnShown may have cleared the field
    // in the meantime.
    if (e.success) {
        // The remembered password is the one that now signs in.
        RememberedSettings(GetPlatform().settings, GetPlatform().credentials)
            .SetPassword(sender.changePasswordNewPassword.value_or(""));
        SetShown(PopupSuccess, true);
        return;
    }
    showError(ServiceTexts::Translate(e.error.value_or(std::string())));
}

void ChangePasswordController::showError(const std::string& message) {
    if (TextFieldError != nullptr) {
        TextFieldError->SetText(message);
    }
    SetShown(PopupFail, true);
}

void ChangePasswordController::OnSuccessClickedOk() {
    // OnShown does not reset the boxes, so this one would still be up on the next visit if it were
    // not hidden here.
    SetShown(PopupSuccess, false);
    NavigationMain::Back();
}

void ChangePasswordController::OnFailClickedOk() {
    SetShown(PopupFail, false);
}

} // namespace bf
