#include "TestKeys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace bfs::test {

using nlohmann::json;

namespace {

EVP_PKEY* Key(void* key) {
    return static_cast<EVP_PKEY*>(key);
}

std::string BigNumBytes(EVP_PKEY* key, const char* name, int width = 0) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    std::string bytes(width > 0 ? width : BN_num_bytes(number), '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    BN_free(number);
    return bytes;
}

void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

std::string TestKeys::Base64Url(const std::string& bytes) {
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

TestKeys::TestKeys(const std::filesystem::path& folder) {
    EVP_PKEY* ec = EVP_EC_gen("P-256");
    EVP_PKEY* rsa = EVP_RSA_gen(2048);
    ecKey_ = ec;
    rsaKey_ = rsa;

    // The TLS identity: a self-signed P-256 certificate, trusted by the client as its own CA.
    EVP_PKEY* tlsKey = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, tlsKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    AddExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    X509_sign(certificate, tlsKey, EVP_sha256());
    certificateFile = (folder / "service.crt").string();
    privateKeyFile = (folder / "service.key").string();
    FILE* file = fopen(certificateFile.c_str(), "w");
    PEM_write_X509(file, certificate);
    fclose(file);
    file = fopen(privateKeyFile.c_str(), "w");
    PEM_write_PrivateKey(file, tlsKey, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(file);
    X509_free(certificate);
    EVP_PKEY_free(tlsKey);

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
    std::ofstream(jwksFile) << jwks.dump();
}

TestKeys::~TestKeys() {
    EVP_PKEY_free(Key(ecKey_));
    EVP_PKEY_free(Key(rsaKey_));
}

std::string TestKeys::Sign(const std::string& alg, const json& claims, const json& header) const {
    json head = {{"alg", alg}, {"typ", "JWT"}, {"kid", alg == "ES256" ? "ec-1" : "rsa-1"}};
    for (const auto& [key, value] : header.items()) {
        head[key] = value;
    }
    const auto signedPart = Base64Url(head.dump()) + "." + Base64Url(claims.dump());
    EVP_PKEY* key = Key(alg == "ES256" ? ecKey_ : rsaKey_);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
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
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed), reinterpret_cast<unsigned char*>(raw.data()), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
        ECDSA_SIG_free(parsed);
        signature = raw;
    }
    return signedPart + "." + Base64Url(signature);
}

std::string TestKeys::Unsigned(const json& claims) {
    return Base64Url(json{{"alg", "none"}, {"typ", "JWT"}}.dump()) + "." + Base64Url(claims.dump()) + ".";
}

} // namespace bfs::test
