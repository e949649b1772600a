/*
 * Answers a sign-in from the configuration alone and calls the completion before SignIn returns,
 * so a caller must be ready for its callback while still inside the call.
 */
#include "platform/ConfiguredSocialSignIn.h"

#include "platform/Configuration.h"

namespace bf {

std::string ConfiguredSocialSignIn::TokenKey(SocialProvider provider) {
    return "social." + std::string(Name(provider)) + ".token";
}

void ConfiguredSocialSignIn::SignIn(SocialProvider provider, Completion done) {
    if (!done) {
        return;
    }
    const auto token = configuration_.GetString(TokenKey(provider));
    if (token.empty()) {
        done(SocialSignInResult::Failed(SocialSignInStatus::Cancelled, "no development token configured"));
        return;
    }
    done(SocialSignInResult::WithToken(token));
}

} // namespace bf
