#pragma once

#include "server/account/IdentityToken.h"
#include "server/account/JwtVerifier.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace bfs {

// Turns the token of a provider sign-in into an identity. Google and Apple tokens are checked as
// signed JWTs against each provider's configured keys. With the development provider on, tokens of
// the form "dev:<name>" (letters, digits, ".", "_", "-") are accepted for every provider, as the
// identity <name> of the provider "dev"; they exist so that the desktop client's configured social
// sign-in works on a local server. Facebook tokens are accepted only that way: they are opaque access
// tokens that only Facebook's own servers can check, with the application's secret, and this service
// neither reaches off the machine nor keeps such a secret.
class IdentityProviders {
public:
    struct Rules {
        // Whether development tokens are accepted.
        bool development = false;
        // The checks of Google and Apple tokens; absent when that provider is not set up.
        std::optional<JwtVerifier::Rules> google;
        std::optional<JwtVerifier::Rules> apple;
    };

    // Reads the providers' keys; throws std::runtime_error when a configured JWKS file is unusable.
    explicit IdentityProviders(const Rules& rules);

    // Reads the providers' keys again (SIGHUP); throws std::runtime_error, and keeps the keys it had,
    // when a configured JWKS file is unusable. Safe beside Check on other threads.
    void Reload(const Rules& rules);

    // The identity of a token given to the sign-in of `provider` ("facebook", "google" or "apple");
    // throws Refusal when the token does not pass.
    IdentityToken Check(std::string_view provider, std::string_view token,
                        std::chrono::system_clock::time_point now) const;

    // The identity of a development token; absent when the text is not one.
    static std::optional<IdentityToken> ReadDevelopmentToken(std::string_view token);

private:
    mutable std::mutex mutex_;
    bool development_ = false;
    std::shared_ptr<const JwtVerifier> google_;
    std::shared_ptr<const JwtVerifier> apple_;
};

} // namespace bfs
