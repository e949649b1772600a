// libFuzzer target: the provider token check. The first byte picks what the rest is: a raw token
// text, or a header and claims (split at the first NUL) that this harness signs with the key the
// verifier trusts, so that the claim checks behind the signature are reached too. Whatever comes,
// Verify either refuses or answers an identity whose claims passed every rule.
#include "server/account/JwtVerifier.h"
#include "server/account/Refusal.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

std::string Base64Url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    if (bits > 0) {
        out += alphabet[(buffer << (6 - bits)) & 0x3F];
    }
    return out;
}

struct Harness {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    std::unique_ptr<bfs::JwtVerifier> verifier;

    Harness() {
        unsigned char point[65];
        std::size_t size = 0;
        EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &size);
        const std::string raw(reinterpret_cast<char*>(point), size);
        const json jwks = {{"keys",
                            {{{"kty", "EC"},
                              {"crv", "P-256"},
                              {"kid", "k"},
                              {"x", Base64Url(raw.substr(1, 32))},
                              {"y", Base64Url(raw.substr(33, 32))}}}}};
        char path[] = "/tmp/identity-fuzz-jwks-XXXXXX";
        const int fd = mkstemp(path);
        close(fd);
        std::ofstream(path) << jwks.dump();
        verifier = std::make_unique<bfs::JwtVerifier>(
            bfs::JwtVerifier::Rules{"google", path, {"https://issuer.example"}, {"client"}});
        unlink(path);
    }

    std::string Sign(const std::string& header, const std::string& claims) const {
        const auto signedPart = Base64Url(header) + "." + Base64Url(claims);
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::size_t length = 0;
        EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(signedPart.data()),
                       signedPart.size());
        std::string der(length, '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
        EVP_MD_CTX_free(context);
        const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
        ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
        std::string raw(64, '\0');
        BN_bn2binpad(ECDSA_SIG_get0_r(signature), reinterpret_cast<unsigned char*>(raw.data()), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(signature), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
        ECDSA_SIG_free(signature);
        return signedPart + "." + Base64Url(raw);
    }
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
        token = harness.Sign(rest.substr(0, split), split == std::string::npos ? "" : rest.substr(split + 1));
    }
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    try {
        const auto identity = harness.verifier->Verify(token, now);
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
