/*
 * Loads a provider's public keys from a JWKS file into OpenSSL key objects and checks sign-in
 * tokens against them. Verify splits the token at its dots, reads the header, picks a key by
 * algorithm and key identifier, checks the signature and only then reads the claims. Claims that
 * pass become an IdentityToken, and every failed check throws the same Refusal. Keys are loaded in
 * the constructor and not changed afterwards; new keys need a new verifier.
 */
#include "server/account/JwtVerifier.h"

#include "server/account/Refusal.h"

#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace bfs {

using nlohmann::json;

namespace {

// The text of every refusal of a token, so that a caller learns nothing about which check failed.
const std::string Rejected = "The sign-in token could not be verified.";

// Collects six bits per character and emits a byte whenever eight are there. "TWE" gives 19, 22
// and 4, which become "Ma" with two bits left over. Padding "=" and the "+" and "/" of plain
// Base64 are refused.
std::optional<std::string> Base64UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = 0;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '-') {
            value = 62;
        } else if (c == '_') {
            value = 63;
        } else {
            return std::nullopt;
        }
        // Old bits shifted out at the top do not matter: the type is unsigned and at most 12 low
        // bits are still in use.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Six bits left over mean a lone last character, too little for a byte. Two or four left over
    // are normal and are dropped unchecked.
    if (bits >= 6) {
        return std::nullopt;
    }
    return out;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// A public key from its parameters (RSA n and e, or an EC group and point).
PkeyPtr KeyFromParams(const char* type, OSSL_PARAM_BLD* builder) {
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
    EVP_PKEY* key = nullptr;
    if (params != nullptr && context != nullptr && EVP_PKEY_fromdata_init(context) == 1) {
        EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params);
    }
    // Both are released on success and failure alike, as the finished key does not depend on them.
    // The builder still belongs to the caller.
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    return PkeyPtr(key);
}

PkeyPtr RsaKey(const std::string& n, const std::string& e) {
    // JWKS numbers are big-endian bytes, the order BN_bin2bn reads. The builder only refers to the
    // pushed numbers until KeyFromParams converts it, so they must not be freed before that.
    BIGNUM* modulus =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
    BIGNUM* exponent =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    PkeyPtr key;
    if (modulus != nullptr && exponent != nullptr && builder != nullptr &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, modulus) == 1 &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, exponent) == 1) {
        key = KeyFromParams("RSA", builder);
    }
    OSSL_PARAM_BLD_free(builder);
    BN_free(modulus);
    BN_free(exponent);
    return key;
}

PkeyPtr P256Key(const std::string& x, const std::string& y) {
    // A coordinate that could not be decoded arrives empty and so ends here too, without a key.
    if (x.size() != 32 || y.size() != 32) {
        return nullptr;
    }
    // The uncompressed point form: the marker byte 4, then x, then y, 65 bytes in all.
    std::string point = "\x04" + x + y;
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    PkeyPtr key;
    if (builder != nullptr &&
        OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) == 1 &&
        OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) == 1) {
        key = KeyFromParams("EC", builder);
    }
    OSSL_PARAM_BLD_free(builder);
    return key;
}

// An ES256 signature is r and s as 32 bytes each; OpenSSL verifies the DER form.
std::optional<std::string> EcdsaDer(const std::string& raw) {
    if (raw.size() != 64) {
        return std::nullopt;
    }
    ECDSA_SIG* signature = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr);
    BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure each is freed
    // separately; after success, freeing the signature frees them too.
    if (signature == nullptr || r == nullptr || s == nullptr || ECDSA_SIG_set0(signature, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(signature);
        return std::nullopt;
    }
    // A null pointer makes OpenSSL allocate the DER buffer, which must be released with
    // OPENSSL_free once copied.
    unsigned char* der = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return out;
}

// Serves both algorithms, since the key's type selects RSA or ECDSA. OpenSSL may report errors as
// negative values, so only exactly 1 counts as verified.
bool VerifySha256(EVP_PKEY* key, std::string_view signedPart, const std::string& signature) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok =
        context != nullptr && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

// A missing member and one that is not a string both read as empty text, so callers need only one
// test.
std::string TextOf(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

json ParseSegment(std::string_view segment) {
    const auto decoded = Base64UrlDecode(segment);
    if (!decoded) {
        throw Refusal(Rejected);
    }
    // Without exceptions, malformed JSON yields a discarded value, which is not an object and gets
    // the same refusal.
    auto value = json::parse(*decoded, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) {
        throw Refusal(Rejected);
    }
    return value;
}

} // namespace

// Only entries with a non-null key are put into keys_, so Verify can use the pointer unchecked.
struct JwtVerifier::Key {
    std::string kid;
    // "RS256" or "ES256": the one algorithm this key signs with.
    std::string alg;
    PkeyPtr key;
};

JwtVerifier::JwtVerifier(Rules rules) : rules_(std::move(rules)) {
    std::ifstream file(rules_.jwksFile);
    std::stringstream text;
    text << file.rdbuf();
    const auto jwks = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    // Catches a file that did not open as well as text that is not JSON. An empty array passes and
    // leaves no keys, so Verify then refuses every token.
    if (!file || !jwks.is_object() || !jwks.contains("keys") || !jwks["keys"].is_array()) {
        throw std::runtime_error("the JWKS file " + rules_.jwksFile + " holds no \"keys\" array");
    }
    for (const auto& entry : jwks["keys"]) {
        if (!entry.is_object()) {
            continue;
        }
        auto key = std::make_unique<Key>();
        key->kid = TextOf(entry, "kid");
        const auto kty = TextOf(entry, "kty");
        const auto decode = [&](const char* name) {
            return Base64UrlDecode(TextOf(entry, name)).value_or("");
        };
        // The algorithm comes from the key's type. Other types and curves leave the key null, and
        // the entry is skipped below without failing the whole file.
        if (kty == "RSA") {
            key->alg = "RS256";
            key->key = RsaKey(decode("n"), decode("e"));
        } else if (kty == "EC" && TextOf(entry, "crv") == "P-256") {
            key->alg = "ES256";
            key->key = P256Key(decode("x"), decode("y"));
        }
        const auto alg = TextOf(entry, "alg");
        // An RSA entry marked "PS256", for example, is left out, because its key is meant for
        // another algorithm than the one checked here.
        if (key->key && (alg.empty() || alg == key->alg)) {
            keys_.push_back(std::move(key));
        }
    }
}

// Defined here because destroying the unique_ptr elements needs the complete Key type, which the
// header only declares.
JwtVerifier::~JwtVerifier() = default;

std::size_t JwtVerifier::KeyCount() const {
    return keys_.size();
}

// The algorithm must match as well as the identifier, so a token cannot have an RSA key used for
// ES256. The first match wins, and the reference is valid as long as the verifier lives.
const JwtVerifier::Key& JwtVerifier::FindKey(const std::string& kid, const std::string& alg) const {
    for (const auto& key : keys_) {
        // A token without "kid" is matched only when the file holds a single key.
        if (key->alg == alg && (key->kid == kid || (kid.empty() && keys_.size() == 1))) {
            return *key;
        }
    }
    throw Refusal(Rejected);
}

IdentityToken JwtVerifier::Verify(std::string_view token, std::chrono::system_clock::time_point now) const {
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    // Requires exactly two dots: "a.b.c" gives positions 1 and 3, while "a.b" and "a.b.c.d" are
    // refused.
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        throw Refusal(Rejected);
    }
    const auto header = ParseSegment(token.substr(0, firstDot));
    const auto alg = TextOf(header, "alg");
    // Only the two algorithms that public keys sign with; "none" and the HMAC family never pass.
    if (alg != "RS256" && alg != "ES256") {
        throw Refusal(Rejected);
    }
    // "crit" names header extensions the reader must understand; this one understands none.
    if (header.contains("crit")) {
        throw Refusal(Rejected);
    }
    const auto& key = FindKey(TextOf(header, "kid"), alg);
    auto signature = Base64UrlDecode(token.substr(secondDot + 1));
    if (signature && alg == "ES256") {
        signature = EcdsaDer(*signature);
    }
    // The signature covers the encoded header, the dot and the encoded payload exactly as
    // received, so the raw token text is hashed, not the decoded JSON.
    if (!signature || !VerifySha256(key.key.get(), token.substr(0, secondDot), *signature)) {
        throw Refusal(Rejected);
    }

    // Read only after the signature has passed, so no claim of an unsigned payload influences
    // anything.
    const auto claims = ParseSegment(token.substr(firstDot + 1, secondDot - firstDot - 1));
    const auto issuer = TextOf(claims, "iss");
    if (std::find(rules_.issuers.begin(), rules_.issuers.end(), issuer) == rules_.issuers.end()) {
        throw Refusal(Rejected);
    }
    bool audienceOk = false;
    if (const auto aud = claims.find("aud"); aud != claims.end()) {
        const auto accepted = [&](const json& value) {
            return value.is_string() && std::find(rules_.audiences.begin(), rules_.audiences.end(),
                                                  value.get<std::string>()) != rules_.audiences.end();
        };
        // "aud" may be one string or an array; one accepted entry is enough.
        audienceOk = aud->is_array() ? std::any_of(aud->begin(), aud->end(), accepted) : accepted(*aud);
    }
    if (!audienceOk) {
        throw Refusal(Rejected);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const auto exp = claims.find("exp");
    // With a leeway of 60, an "exp" of 1000 passes at 1059 and fails at 1060. With the default
    // longest life, the furthest "exp" accepted at time 1000 is 87460. Comparing as double allows
    // fractional times and avoids integer overflow on huge ones.
    if (exp == claims.end() || !exp->is_number() || exp->get<double>() + rules_.leeway.count() <= seconds ||
        exp->get<double>() >
            static_cast<double>(seconds + rules_.longestLife.count() + rules_.leeway.count())) {
        throw Refusal(Rejected);
    }
    // "iat" may be absent, but if present it must be a number no further ahead than the leeway: at
    // time 1000, 1060 passes and 1061 does not.
    if (const auto iat = claims.find("iat");
        iat != claims.end() && (!iat->is_number() || iat->get<double>() - rules_.leeway.count() > seconds)) {
        throw Refusal(Rejected);
    }
    IdentityToken identity;
    identity.provider = rules_.provider;
    identity.subject = TextOf(claims, "sub");
    // Without a subject there is nothing to tell users apart by; a numeric "sub" also reads as
    // empty.
    if (identity.subject.empty()) {
        throw Refusal(Rejected);
    }
    if (const auto email = TextOf(claims, "email"); !email.empty()) {
        identity.email = email;
    }
    // Some providers send the flag as a JSON boolean, others as the text "true".
    if (const auto verified = claims.find("email_verified"); verified != claims.end()) {
        // Any other value, or no flag at all, leaves the address unverified.
        identity.emailVerified = (verified->is_boolean() && verified->get<bool>()) ||
                                 (verified->is_string() && verified->get<std::string>() == "true");
    }
    return identity;
}

} // namespace bfs
