/*
 * Makes one P-256 and one RSA key pair, publishes their public halves as a JWKS file and signs
 * JSON Web Tokens with the private halves. The constructor must run first, as it creates the keys
 * and the file that a verifier reads. Sign builds a header and passes it on to SignText, which
 * encodes, signs and joins the three parts. The key ids in the JWKS and in Sign's default header
 * must stay equal, or a verifier cannot find the key for a token.
 */
#include "TestKeys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <fstream>
#include <stdexcept>

namespace bfs::test {

using nlohmann::json;

namespace {

// The header stores the keys as void pointers so that its users need no OpenSSL headers; this
// restores the type.
EVP_PKEY* Key(void* key) {
    return static_cast<EVP_PKEY*>(key);
}

// Answers a key parameter as big-endian bytes. With width 0 it uses the fewest bytes that hold the
// number, so 65537 becomes 01 00 01; a larger width pads with zeros on the left. OpenSSL allocates
// the number, so it is freed here.
std::string BigNumBytes(EVP_PKEY* key, const char* name, int width = 0) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    std::string bytes(width > 0 ? width : BN_num_bytes(number), '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    BN_free(number);
    return bytes;
}

} // namespace

std::string TestKeys::Base64Url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    // Each byte adds 8 bits and every full 6 bits become one character. The single byte 0x4D gives
    // 19, "T", and its last two bits, shifted up by 4, give 16, "Q". The unsigned type keeps bytes
    // above 0x7F from being sign-extended.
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

TestKeys::TestKeys(const std::filesystem::path& folder) {
    EVP_PKEY* ec = EVP_EC_gen("P-256");
    EVP_PKEY* rsa = EVP_RSA_gen(2048);
    ecKey_ = ec;
    rsaKey_ = rsa;

    // An uncompressed P-256 point is one marker byte followed by x and y of 32 bytes each, hence
    // the 65 bytes here and the offsets 1 and 33 below.
    unsigned char point[65];
    std::size_t pointSize = 0;
    EVP_PKEY_get_octet_string_param(ec, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &pointSize);
    const std::string raw(reinterpret_cast<char*>(point), pointSize);
    const json jwks = {{"keys",
                        {{{"kty", "EC"},
                          {"crv", "P-256"},
                          {"kid", "ec-1"},
                          {"use", "sig"},
                          {"alg", "ES256"},
                          {"x", Base64Url(raw.substr(1, 32))},
                          {"y", Base64Url(raw.substr(33, 32))}},
                         {{"kty", "RSA"},
                          {"kid", "rsa-1"},
                          {"use", "sig"},
                          {"alg", "RS256"},
                          {"n", Base64Url(BigNumBytes(rsa, OSSL_PKEY_PARAM_RSA_N))},
                          {"e", Base64Url(BigNumBytes(rsa, OSSL_PKEY_PARAM_RSA_E))}}}}};
    jwksFile = (folder / "jwks.json").string();
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // constructor returns.
    std::ofstream(jwksFile) << jwks.dump();
}

TestKeys::~TestKeys() {
    EVP_PKEY_free(Key(ecKey_));
    EVP_PKEY_free(Key(rsaKey_));
}

std::string TestKeys::Sign(const std::string& alg, const json& claims, const json& header) const {
    json head = {{"alg", alg}, {"typ", "JWT"}, {"kid", alg == "ES256" ? "ec-1" : "rsa-1"}};
    // Entries of the caller replace defaults or add to them. The signing key still follows the alg
    // argument, so a test can make a token whose header names another algorithm than the one that
    // signed it.
    for (const auto& [key, value] : header.items()) {
        head[key] = value;
    }
    return SignText(alg, head.dump(), claims.dump());
}

std::string TestKeys::SignText(const std::string& alg, const std::string& header,
                               const std::string& claims) const {
    const auto signedPart = Base64Url(header) + "." + Base64Url(claims);
    // Every value other than "ES256" selects the RSA key.
    EVP_PKEY* key = Key(alg == "ES256" ? ecKey_ : rsaKey_);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    // The first call only asks for the largest possible length. The second one signs and sets the
    // true length, which can be shorter for ECDSA, so the string is cut to it afterwards.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(signedPart.data()),
                   signedPart.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
    signature.resize(length);
    EVP_MD_CTX_free(context);
    if (alg == "ES256") {
        // A JWT carries r and s as 32 bytes each, not OpenSSL's DER.
        const unsigned char* der = reinterpret_cast<const unsigned char*>(signature.data());
        ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(signature.size()));
        std::string raw(64, '\0');
        // Padding to 32 bytes matters when r or s starts with zero bytes; without it the values
        // would not fill their fixed halves.
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed), reinterpret_cast<unsigned char*>(raw.data()), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
        // The get0 calls only lend r and s, so freeing the parsed signature releases them too.
        ECDSA_SIG_free(parsed);
        signature = raw;
    }
    return signedPart + "." + Base64Url(signature);
}

std::string TestKeys::Unsigned(const json& claims) {
    // The final dot keeps the three-part form of a token although the third part is empty.
    return Base64Url(json{{"alg", "none"}, {"typ", "JWT"}}.dump()) + "." + Base64Url(claims.dump()) + ".";
}

} // namespace bfs::test
