#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "platform/Translation.h"
#include "screens/SocialProviderNames.h"

namespace bf {

class GameObject;
class TextDisplay;
class TextInputBehaviour;

// A provider's "Claim username" screen, on the screen's own section: signs in again with the ID
// token the account service kept from the first attempt and the typed user name, and goes to the
// lobby only when that reply signed the user in; a name that is taken, or still needed, or a failed
// request, shows the box by the field with the service's text and the user stays to try another. It listens
// to the provider's event only while shown. RegisterFB, RegisterGoogle and RegisterApple are this screen with
// their provider's names. Registers the provider's claim message and "onErrorOkClicked".
class SocialClaimScreen : public Component {
public:
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // Shown when the service refuses the claimed name, and its text.
    GameObject* messageBoxUsernameTaken = nullptr;
    TextDisplay* messageText = nullptr;
    // Shown when a name that is still needed has no text of the service's.
    static constexpr const char* NameNeededText = N_("Choose a user name first.");
    // Shown when a taken name has no text of the service's.
    static constexpr const char* NameTakenText = N_("That name is taken. Try another one.");
    // The claimed user name.
    TextInputBehaviour* username_txt = nullptr;
    // The modal wait indicator.
    GameObject* LoadingPopup = nullptr;
    // The lobby.
    GameObject* LoggedInScreen = nullptr;

    // The provider this screen claims a name with.
    const SocialProviderNames& Names() const { return names_; }

    // Signs in with the kept token and the typed name.
    void onRegisterClicked();
    // The provider's sign-in at the service ended.
    void OnServicesReply(Services& sender, const ServicesEventArgs& e);
    // Hides the taken box.
    void onErrorOkClicked();

protected:
    // Registers the provider's claim message and "onErrorOkClicked".
    explicit SocialClaimScreen(const SocialProviderNames& names);

    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    Services* AccountService() const;

    const SocialProviderNames& names_;
    Services::CompletionEvent::Subscription subscription_;
};

} // namespace bf
