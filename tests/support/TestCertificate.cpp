#include "support/TestCertificate.h"

#include "common/HexDigits.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace bf::test {

namespace {

// The certificate is passed as both issuer and subject because it signs itself. The "hash" value
// is computed from the public key, so the key must be set before this is called.
void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        throw std::runtime_error("test certificate: bad extension");
    }
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

std::string ToPem(const std::function<int(BIO*)>& write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The BIO owns the bytes, so they are copied out before it is freed.
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string Thumbprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha1(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High digit first: a byte of 0xAF adds "AF", and the 20 bytes of SHA-1 give 40 digits.
        hex += HexDigits::Upper[digest[i] >> 4];
        hex += HexDigits::Upper[digest[i] & 0xF];
    }
    return hex;
}

std::string WriteCaBundle(const std::string& pem) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char directory[] = "/tmp/bf-test-certificate-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        throw std::runtime_error("test certificate: no temporary directory");
    }
    const std::string path = std::string(directory) + "/ca.pem";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        throw std::runtime_error("test certificate: cannot write " + path);
    }
    std::fwrite(pem.data(), 1, pem.size(), file);
    std::fclose(file);
    return path;
}

TestCertificate Make() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (key == nullptr || certificate == nullptr) {
        throw std::runtime_error("test certificate: cannot make the key");
    }
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Starting an hour back keeps the certificate valid if clocks differ slightly.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 365);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, NID_subject_key_identifier, "hash");
    AddExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // The signature covers everything set above, so signing comes last.
    if (X509_sign(certificate, key, EVP_sha256()) == 0) {
        throw std::runtime_error("test certificate: cannot sign");
    }

    TestCertificate made;
    made.certificatePem = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
    made.privateKeyPem = ToPem(
        [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    made.thumbprint = Thumbprint(certificate);
    made.caBundlePath = WriteCaBundle(made.certificatePem);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

} // namespace

const TestCertificate& TestCertificate::Shared() {
    static const TestCertificate certificate = Make();
    return certificate;
}

} // namespace bf::test
