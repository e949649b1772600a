#pragma once

#include "screens/SocialClaimScreen.h"

namespace bf {

// The Google "Claim username" screen; registers "onGoogleRegisterClicked" and "onErrorOkClicked".
class RegisterGoogle : public SocialClaimScreen {
public:
    RegisterGoogle();

    // Claims the typed name with the kept Google token.
    void onGoogleRegisterClicked() { onRegisterClicked(); }
};

} // namespace bf
