/*
 * Builds sign-in results and maps providers to their lower-case names.
 */
#include "platform/SocialSignIn.h"

namespace bf {

SocialSignInResult SocialSignInResult::WithToken(std::string token) {
    SocialSignInResult result;
    // A fresh result starts as Cancelled, so without this line Succeeded() would stay false
    // despite the token.
    result.status = SocialSignInStatus::Success;
    result.idToken = std::move(token);
    return result;
}

SocialSignInResult SocialSignInResult::Failed(SocialSignInStatus status, std::string message) {
    SocialSignInResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

std::string_view SocialSignIn::Name(SocialProvider provider) {
    switch (provider) {
    case SocialProvider::Facebook:
        return "facebook";
    case SocialProvider::Google:
        return "google";
    case SocialProvider::Apple:
        return "apple";
    }
    // Reached only by a value outside the three enumerators.
    return "unknown";
}

} // namespace bf
