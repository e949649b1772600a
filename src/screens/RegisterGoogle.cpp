/*
 * Ties the shared username-claim screen to the Google provider name.
 */
#include "screens/RegisterGoogle.h"

namespace bf {

RegisterGoogle::RegisterGoogle() : SocialClaimScreen(SocialProviderNames::Google) {}

} // namespace bf
