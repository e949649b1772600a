#pragma once

#include "screens/SocialLoginButton.h"

namespace bf {

// The login screen's Facebook sign-in button; registers "onFacebookLoginClicked".
class FacebookButton : public SocialLoginButton {
public:
    FacebookButton();

    // The Facebook "Claim username" screen; the same field as ClaimScreen.
    GameObject*& RegisterUsernameFacebookScreen = ClaimScreen;

    // Asks the SDK for a Facebook sign-in.
    void onFacebookLoginClicked() { onLoginClicked(); }
    // The Facebook sign-in at the account service ended.
    void Services_onFacebookLogin(Services& sender, const ServicesEventArgs& e) {
        OnServicesReply(sender, e);
    }
};

} // namespace bf
