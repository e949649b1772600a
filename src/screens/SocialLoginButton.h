#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "screens/SocialProviderNames.h"

#include <memory>

namespace bf {

class GameObject;
class TextDisplay;
struct SocialSignInResult;

// A sign-in button of the login screen for one identity provider: asks the social sign-in SDK for
// the provider's ID token, hands it to the account service, and goes to the lobby or, when the
// service wants a user name first, to the provider's claim screen. It listens to the provider's
// event only while its section is shown. FacebookButton, GoogleButton and AppleButton are this
// button with their provider's names.
class SocialLoginButton : public Component {
public:
    // The modal wait indicator.
    GameObject* LoadingPopup = nullptr;
    // The login screen's box that tells why a sign-in failed, and its text.
    GameObject* ErrorBox = nullptr;
    TextDisplay* ErrorText = nullptr;
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // The provider's "Claim username" screen.
    GameObject* ClaimScreen = nullptr;
    // The lobby.
    GameObject* LoggedInScreen = nullptr;
    // The section that holds the button, left when navigating.
    GameObject* currentSection = nullptr;

    // The provider this button signs in with.
    const SocialProviderNames& Names() const { return names_; }

    // Asks the SDK to sign in; on success shows the wait indicator and signs in at the service.
    void onLoginClicked();
    // The provider's sign-in at the service ended.
    void OnServicesReply(Services& sender, const ServicesEventArgs& e);

protected:
    // Registers the provider's click message.
    explicit SocialLoginButton(const SocialProviderNames& names);

    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    Services* AccountService() const;
    void OnProviderResult(const SocialSignInResult& result);
    void Navigate(GameObject* section, bool showHeader, const std::string& title);

    const SocialProviderNames& names_;
    Services::CompletionEvent::Subscription subscription_;
    // Lets an SDK completion that arrives after this button is gone see that it is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace bf
