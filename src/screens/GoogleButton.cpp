/*
 * Ties the shared social sign-in button to the Google provider name.
 */
#include "screens/GoogleButton.h"

namespace bf {

GoogleButton::GoogleButton() : SocialLoginButton(SocialProviderNames::Google) {}

} // namespace bf
