/*
 * Ties the shared social sign-in button to the Facebook provider name.
 */
#include "screens/FacebookButton.h"

namespace bf {

FacebookButton::FacebookButton() : SocialLoginButton(SocialProviderNames::Facebook) {}

} // namespace bf
