/*
 * Decides which check a sign-in token gets: the development form first, if enabled, then the
 * signed-token verifier of the named provider. Check copies the flag and the verifier pointer
 * under the mutex and verifies after releasing it, so sign-ins do not wait for each other's
 * signature checks. Reload builds new verifiers and replaces the whole set under the same mutex.
 */
#include "server/account/IdentityProviders.h"

#include "common/AccountIdentity.h"
#include "server/account/Refusal.h"

#include <algorithm>

namespace bfs {

namespace {

constexpr std::string_view DevelopmentPrefix = "dev:";
constexpr std::size_t MaxDevelopmentName = 64;

} // namespace

IdentityProviders::IdentityProviders(const Rules& rules) {
    Reload(rules);
}

void IdentityProviders::Reload(const Rules& rules) {
    // Both verifiers are made before either is swapped in: a bad file changes nothing.
    std::shared_ptr<const JwtVerifier> google =
        rules.google ? std::make_shared<JwtVerifier>(*rules.google) : nullptr;
    std::shared_ptr<const JwtVerifier> apple =
        rules.apple ? std::make_shared<JwtVerifier>(*rules.apple) : nullptr;
    // Locked only once the key files are read, so Check never waits for the disk. The three
    // assignments share one lock, so a Check sees the old set or the new one, not a mix.
    std::lock_guard lock(mutex_);
    development_ = rules.development;
    google_ = std::move(google);
    apple_ = std::move(apple);
}

std::optional<IdentityToken> IdentityProviders::ReadDevelopmentToken(std::string_view token) {
    if (!token.starts_with(DevelopmentPrefix)) {
        return std::nullopt;
    }
    const auto name = token.substr(DevelopmentPrefix.size());
    // "dev:anna" gives the subject "anna"; "dev:" alone or a name of 65 bytes gives nothing.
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
    std::shared_ptr<const JwtVerifier> verifier;
    bool development = false;
    {
        std::lock_guard lock(mutex_);
        development = development_;
        // The copied pointer keeps this verifier alive if Reload replaces it during the check. An
        // unknown provider gets null and is refused below.
        verifier = provider == "google" ? google_ : provider == "apple" ? apple_ : nullptr;
    }
    if (development) {
        // A token not in the development form falls through, so real provider tokens still work
        // with development on.
        if (auto identity = ReadDevelopmentToken(token)) {
            return *identity;
        }
    }
    if (verifier == nullptr) {
        if (provider == "facebook") {
            throw Refusal("Facebook sign-in works only with the development provider on this server.");
        }
        throw Refusal("This sign-in provider is not set up on this server.");
    }
    return verifier->Verify(token, now);
}

} // namespace bfs
