#pragma once

#include "account/Services.h"
#include "platform/SocialSignIn.h"

#include <optional>
#include <string>
#include <string_view>

namespace bf {

// Everything that tells one identity provider's sign-in screens from another's: the SDK provider,
// the button messages, the log line, and the Services call, event, kept token and flags.
struct SocialProviderNames {
    using SignInCall = void (Services::*)(std::string, std::optional<std::string>);

    SocialProvider provider;
    // The login button's click message, e.g. "onFacebookLoginClicked".
    std::string_view loginClickMessage;
    // The claim screen's click message, e.g. "onFacebookRegisterClicked".
    std::string_view claimClickMessage;
    // Logged when the provider signed the player in, e.g. "Facebook login successful!".
    std::string_view successLine;
    // The Services operation, its completion event, the token it keeps and its two reply flags.
    SignInCall signIn;
    Services::CompletionEvent Services::*event;
    std::optional<std::string> Services::*keptToken;
    bool Services::*usernameNeeded;
    bool Services::*usernameTaken;

    static const SocialProviderNames Facebook;
    static const SocialProviderNames Google;
    static const SocialProviderNames Apple;
};

} // namespace bf
