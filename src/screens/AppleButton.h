#pragma once

#include "screens/SocialLoginButton.h"

namespace bf {

// The login screen's Apple sign-in button; registers "onAppleLoginClicked".
class AppleButton : public SocialLoginButton {
public:
    AppleButton();

    // The Apple "Claim username" screen; the same field as ClaimScreen.
    GameObject*& RegisterUsernameAppleScreen = ClaimScreen;

    // Asks the SDK for a Apple sign-in.
    void onAppleLoginClicked() { onLoginClicked(); }
    // The Apple sign-in at the account service ended.
    void Services_onAppleLogin(Services& sender, const ServicesEventArgs& e) { OnServicesReply(sender, e); }
};

} // namespace bf
