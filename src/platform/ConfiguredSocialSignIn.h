#pragma once

#include "platform/SocialSignIn.h"

#include <string>

namespace bf {

class Configuration;

// The desktop's development provider: no provider is asked; a sign-in succeeds at once with the
// token configured for the provider ("social.facebook.token", "social.google.token",
// "social.apple.token") and is reported as cancelled when none is configured.
class ConfiguredSocialSignIn : public SocialSignIn {
public:
    // Reads the tokens from the configuration at each sign-in; the configuration must outlive this.
    explicit ConfiguredSocialSignIn(const Configuration& configuration) : configuration_(configuration) {}

    void SignIn(SocialProvider provider, Completion done) override;

    // The configuration key of a provider's development token.
    static std::string TokenKey(SocialProvider provider);

private:
    const Configuration& configuration_;
};

} // namespace bf
