/*
 * Sends the typed account data to the service and turns its answer into a message box. A click
 * hides the button and raises the wait indicator; the completion event undoes both, then picks the
 * box by words in the error text. The service pointer must be set before the first activation,
 * because the subscription is made there. The password is masked in whatever text is logged or
 * displayed.
 */
#include "screens/RegisterSection.h"

#include "account/ReplyMask.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "screens/SignedInReply.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <string_view>
#include <vector>

namespace bf {

namespace {

bool Contains(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

// Whether a refusal text names one of the three fields (case sensitive).
bool MentionsAField(const std::string& error) {
    return Contains(error, "email") || Contains(error, "username") || Contains(error, "password");
}

std::string TextOf(const TextInputBehaviour* field) {
    return field != nullptr ? field->Title : std::string();
}

} // namespace

RegisterSection::RegisterSection() {
    OnMessage("onRegisterClicked", [this] { onRegisterClicked(); });
    OnMessage<GameObject*>("onErrorOkClicked", [this](GameObject* const& src) { onErrorOkClicked(src); });
    OnMessage<GameObject*>("onRegisterSuccessOkClicked",
                           [this](GameObject* const& src) { onRegisterSuccessOkClicked(src); });
}

Services* RegisterSection::AccountService() const {
    return services;
}

void RegisterSection::OnFirstActivation() {
    // The handler captures this, so the subscription is kept in a member and disconnected in
    // OnDestroyed.
    if (auto* account = AccountService()) {
        subscription_ =
            account->onRegisterUserCompleted.Subscribe([this](Services& sender, const ServicesEventArgs& e) {
                ServicesOnOnRegisterUserCompleted(sender, e);
            });
    }
}

void RegisterSection::OnShown() {
    for (auto* field : {username_txt, email_txt, password_txt}) {
        if (field != nullptr) {
            field->SetText("");
        }
    }
}

void RegisterSection::OnDestroyed() {
    subscription_.Disconnect();
}

void RegisterSection::onRegisterClicked() {
    auto* account = AccountService();
    // Checked before anything is hidden: without a service no completion would come to bring the
    // button back and take the wait indicator away.
    if (account == nullptr) {
        GetLog().Write("RegisterSection: no account service to register with");
        return;
    }
    SetShown(RegisterBtn, false);
    SetShown(LoadingPopup, true);
    // Called last, so a completion that arrives during the call still finds the indicator up and
    // leaves it hidden.
    account->registerUser(TextOf(username_txt), TextOf(email_txt), TextOf(password_txt));
}

void RegisterSection::ServicesOnOnRegisterUserCompleted(Services& sender, const ServicesEventArgs& e) {
    SetShown(LoadingPopup, false);
    SetShown(RegisterBtn, true);
    if (e.success) {
        SetShown(messageBoxSuccess, true);
        return;
    }
    // A failure without a text becomes an empty string, which names no field and so leads to the
    // required-fields box.
    const std::string error = e.error.value_or("");
    // The service's text may echo what was sent; the password must not reach the log.
    std::vector<std::string> secrets;
    if (sender.registerPassword && !sender.registerPassword->empty()) {
        secrets.push_back(*sender.registerPassword);
    }
    const std::string logged = ReplyMask::Mask(error, secrets);
    GetLog().Write("!!!!!!!!!!! " + logged);
    // A text that names no field is logged a second time, without the prefix.
    if (!MentionsAField(error)) {
        GetLog().Write(logged);
    }
    // The box is picked by the words of the service's text, and shows that text.
    GameObject* box = ErrorBoxFor(error);
    // The box is chosen from the unmasked text, so masking cannot change the choice. Without a
    // child named "Text" that has a TextDisplay, the box keeps the text it already has.
    if (box != nullptr) {
        if (auto* text = box->Find("Text"); text != nullptr && text->GetComponent<TextDisplay>() != nullptr) {
            // Shown, like logged, without a password it may echo.
            text->GetComponent<TextDisplay>()->SetText(
                ReplyMask::Mask(SignedInReply::FailureText(e), secrets));
        }
    }
    SetShown(box, true);
}

GameObject* RegisterSection::ErrorBoxFor(const std::string& error) const {
    // The order decides when several words occur: "username or email in use" gives the e-mail box.
    // "Email in use" with a capital matches nothing here and gives the required-fields box.
    if (Contains(error, "email")) {
        return messageBoxEmailTaken;
    }
    if (Contains(error, "username")) {
        return messageBoxUsernameTaken;
    }
    if (Contains(error, "password")) {
        return messageBoxPasswordBad;
    }
    return messageBoxRequiredFields;
}

void RegisterSection::onErrorOkClicked(GameObject* src) {
    SetShown(src, false);
}

void RegisterSection::onRegisterSuccessOkClicked(GameObject* src) {
    SetShown(src, false);
    NavigationMain::Back();
}

} // namespace bf
