/*
 * Turns the process's shared PEM certificate and key into a TLS server context. It throws rather
 * than return a context that could not present them.
 */
#include "support/TestTlsContext.h"

#include "support/TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace bf::test {

SSL_CTX* NewTestServerContext() {
    const auto& certificate = TestCertificate::Shared();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio = BIO_new_mem_buf(certificate.certificatePem.data(),
                                          static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio =
        BIO_new_mem_buf(certificate.privateKeyPem.data(), static_cast<int>(certificate.privateKeyPem.size()));
    X509* x509 = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    // The certificate is set first, so that setting the key also fails when the two do not belong
    // together.
    const bool ready = context && x509 && key && SSL_CTX_use_certificate(context, x509) == 1 &&
                       SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context holds its own references to both, so these are dropped whether or not loading
    // worked; the free functions accept null.
    X509_free(x509);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("TestTlsContext: cannot load the test certificate");
    }
    SSL_CTX_set_num_tickets(context, 0); // no session tickets: nothing is written after the handshake
    return context;
}

} // namespace bf::test
