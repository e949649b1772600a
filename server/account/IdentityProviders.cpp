#include "server/account/IdentityProviders.h"

#include "common/AccountIdentity.h"
#include "server/account/Refusal.h"

#include <algorithm>

namespace bfs {

namespace {

constexpr std::string_view DevelopmentPrefix = "dev:";
constexpr std::size_t MaxDevelopmentName = 64;

} // namespace

IdentityProviders::IdentityProviders(const Rules& rules) : development_(rules.development) {
    if (rules.google) {
        google_ = std::make_unique<JwtVerifier>(*rules.google);
    }
    if (rules.apple) {
        apple_ = std::make_unique<JwtVerifier>(*rules.apple);
    }
}

std::optional<IdentityToken> IdentityProviders::ReadDevelopmentToken(std::string_view token) {
    if (!token.starts_with(DevelopmentPrefix)) {
        return std::nullopt;
    }
    const auto name = token.substr(DevelopmentPrefix.size());
    if (name.empty() || name.size() > MaxDevelopmentName ||
        !bf::AccountIdentity::HasOnlyUsernameCharacters(name)) {
        return std::nullopt;
    }
    // One development identity signs in through every provider's button; it carries no address,
    // since anyone can write such a token.
    IdentityToken identity;
    identity.provider = "dev";
    identity.subject = std::string(name);
    return identity;
}

IdentityToken IdentityProviders::Check(std::string_view provider, std::string_view token,
                                       std::chrono::system_clock::time_point now) const {
    if (development_) {
        if (auto identity = ReadDevelopmentToken(token)) {
            return *identity;
        }
    }
    const JwtVerifier* verifier = provider == "google"  ? google_.get()
                                  : provider == "apple" ? apple_.get()
                                                        : nullptr;
    if (verifier == nullptr) {
        if (provider == "facebook") {
            throw Refusal("Facebook sign-in works only with the development provider on this server.");
        }
        throw Refusal("This sign-in provider is not set up on this server.");
    }
    return verifier->Verify(token, now);
}

} // namespace bfs
