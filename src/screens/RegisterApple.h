#pragma once

#include "screens/SocialClaimScreen.h"

namespace bf {

// The Apple "Claim username" screen; registers "onAppleRegisterClicked" and "onErrorOkClicked".
class RegisterApple : public SocialClaimScreen {
public:
    RegisterApple();

    // Claims the typed name with the kept Apple token.
    void onAppleRegisterClicked() { onRegisterClicked(); }
};

} // namespace bf
