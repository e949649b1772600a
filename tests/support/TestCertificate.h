#pragma once

#include <string>

namespace bf::test {

// The key and certificate every test server of this process presents: P-256, self-signed, for
// "localhost" and 127.0.0.1, and marked as a CA, so that a client can either pin its thumbprint (the
// game client) or trust it as a CA bundle (curl). Made on first use.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
    std::string thumbprint;   // SHA-1 of the DER encoding, 40 uppercase hexadecimal digits
    std::string caBundlePath; // a file holding the certificate, for clients that verify against it

    static const TestCertificate& Shared();
};

} // namespace bf::test
