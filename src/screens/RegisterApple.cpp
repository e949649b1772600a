/*
 * Ties the shared username-claim screen to the Apple provider name.
 */
#include "screens/RegisterApple.h"

namespace bf {

RegisterApple::RegisterApple() : SocialClaimScreen(SocialProviderNames::Apple) {}

} // namespace bf
