#pragma once

#include "server/account/IdentityToken.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// Checks a provider's identity token: a JSON Web Token signed with RS256 or ES256 by one of the keys
// of a JWKS file, from one of the accepted issuers, for one of the accepted audiences, and not
// expired. Anything else ("alg" none, another algorithm, an unknown key, a bad signature) fails.
class JwtVerifier {
public:
    struct Rules {
        // The provider word put into the identities it returns.
        std::string provider;
        // Path of the JWKS file with the provider's public keys.
        std::string jwksFile;
        // Accepted "iss" values.
        std::vector<std::string> issuers;
        // Accepted "aud" values (the application's client identifiers).
        std::vector<std::string> audiences;
        // Clock difference tolerated on "exp" and "iat".
        std::chrono::seconds leeway{60};
        // The furthest "exp" may lie ahead (beyond the leeway): providers' identity tokens live a day
        // at most, so a token claiming to live longer is not one of theirs.
        std::chrono::seconds longestLife{std::chrono::hours(24)};
    };

    // Reads the keys; throws std::runtime_error naming the file when it cannot be used.
    explicit JwtVerifier(Rules rules);
    ~JwtVerifier();
    JwtVerifier(const JwtVerifier&) = delete;
    JwtVerifier& operator=(const JwtVerifier&) = delete;

    // The identity in a token that passes every check; throws Refusal with a short reason otherwise.
    IdentityToken Verify(std::string_view token, std::chrono::system_clock::time_point now) const;

    // How many usable keys the JWKS file held.
    std::size_t KeyCount() const;

private:
    struct Key;

    const Key& FindKey(const std::string& kid, const std::string& alg) const;

    Rules rules_;
    std::vector<std::unique_ptr<Key>> keys_;
};

} // namespace bfs
