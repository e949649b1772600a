/*
 * Sets up the shared social login button with Apple as provider.
 */
#include "screens/AppleButton.h"

namespace bf {

AppleButton::AppleButton() : SocialLoginButton(SocialProviderNames::Apple) {}

} // namespace bf
