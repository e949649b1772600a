/*
 * Ties the shared username-claim screen to the Facebook provider name.
 */
#include "screens/RegisterFB.h"

namespace bf {

RegisterFB::RegisterFB() : SocialClaimScreen(SocialProviderNames::Facebook) {}

} // namespace bf
