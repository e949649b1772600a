#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace bfs {

// The certificate files both services present, and what a client needs to trust them.
struct CertificateFiles {
    std::string certificateFile; // the server certificate (PEM)
    std::string keyFile;         // its private key (PEM, mode 0600 when made here)
    std::string caFile; // the CA that signed it, for a client's CA bundle; may be empty when configured
    // SHA-1 of the certificate's DER encoding as 40 uppercase hexadecimal digits: the form of the
    // client's game-server pin setting.
    std::string thumbprint;
    std::string thumbprintFile; // the thumbprint as one line, beside the certificate in the data folder
    bool made = false;          // the CA and certificate were made by this start
};

// Raised when certificates can be neither loaded nor made.
class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's certificates. Without configured files, the first start makes a small local CA and a
// server certificate for "localhost", 127.0.0.1 and any extra names (P-256 keys, SHA-256 signatures) in
// dataFolder/tls, and later starts load them. With configured files those are checked and used.
// Either way the thumbprint file is (re)written.
class LocalCertificates {
public:
    // Configured files (certificate and key together, the CA optional) or empty texts for the local CA.
    struct Configured {
        std::string certificateFile;
        std::string keyFile;
        std::string caFile;
        // More host names and addresses for the made certificate (a LAN name or address); a made
        // certificate without one of them is made again. Not used with a configured certificate.
        std::vector<std::string> extraNames;
    };

    static CertificateFiles Prepare(const Configured& configured, const std::string& dataFolder);

    // The thumbprint of the first certificate in a PEM file.
    static std::string ThumbprintOfFile(const std::string& certificateFile);
};

} // namespace bfs
