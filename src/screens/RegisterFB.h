#pragma once

#include "screens/SocialClaimScreen.h"

namespace bf {

// The Facebook "Claim username" screen; registers "onFacebookRegisterClicked" and "onErrorOkClicked".
class RegisterFB : public SocialClaimScreen {
public:
    RegisterFB();

    // Claims the typed name with the kept Facebook token.
    void onFacebookRegisterClicked() { onRegisterClicked(); }
};

} // namespace bf
