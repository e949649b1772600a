#pragma once

#include "screens/SocialLoginButton.h"

namespace bf {

// The login screen's Google sign-in button; registers "onGoogleLoginClicked".
class GoogleButton : public SocialLoginButton {
public:
    GoogleButton();

    // The Google "Claim username" screen; the same field as ClaimScreen.
    GameObject*& RegisterUsernameGoogleScreen = ClaimScreen;

    // Asks the SDK for a Google sign-in.
    void onGoogleLoginClicked() { onLoginClicked(); }
    // The Google sign-in at the account service ended.
    void Services_onGoogleLogin(Services& sender, const ServicesEventArgs& e) { OnServicesReply(sender, e); }
};

} // namespace bf
