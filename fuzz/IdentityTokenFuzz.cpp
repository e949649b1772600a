// libFuzzer target: the provider token check. The first byte picks what the rest is: a raw token
// text, or a header and claims (split at the first NUL) that this harness signs with the key the
// verifier trusts, so that the claim checks behind the signature are reached too. Whatever comes,
// Verify either refuses or answers an identity whose claims passed every rule. Bit 2 of the first
// byte signs with the RSA key instead of the P-256 one.
#include "server/account/JwtVerifier.h"
#include "server/account/Refusal.h"

#include "server/account/TestKeys.h"
#include "server/support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using nlohmann::json;

// The test keys and their JWKS file in a folder of their own, the verifier that trusts them.
struct Harness {
    bfs::TempFolder folder{"identity-fuzz"};
    bfs::test::TestKeys keys{folder.Path()};
    bfs::JwtVerifier verifier{
        bfs::JwtVerifier::Rules{"google", keys.jwksFile, {"https://issuer.example"}, {"client"}}};
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "IdentityTokenFuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string token = rest;
    if (data[0] & 1) {
        const auto split = rest.find('\0');
        token = harness.keys.SignText(data[0] & 2 ? "RS256" : "ES256", rest.substr(0, split),
                                      split == std::string::npos ? "" : rest.substr(split + 1));
    }
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    try {
        const auto identity = harness.verifier.Verify(token, now);
        // Accepted: the claims must be the ones the rules allow.
        if (identity.subject.empty() || identity.provider != "google") {
            Fail("an identity without a subject or of another provider was accepted");
        }
        if (!(data[0] & 1)) {
            Fail("a token nobody signed with the trusted key was accepted");
        }
        const auto split = rest.find('\0');
        const auto claims =
            json::parse(split == std::string::npos ? "" : rest.substr(split + 1), nullptr, false);
        if (!claims.is_object() || claims.value("iss", json()) != "https://issuer.example" ||
            !claims.contains("exp") || !claims["exp"].is_number() ||
            claims["exp"].get<double>() <= 1'700'000'000 - 60) {
            Fail("a token with a wrong issuer or expiry was accepted");
        }
    } catch (const bfs::Refusal&) {
    }
    return 0;
}
