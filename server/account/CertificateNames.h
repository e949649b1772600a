#pragma once

#include <memory>
#include <string>
#include <string_view>

struct x509_st; // OpenSSL's X509

namespace bfs {

// The host names and addresses a certificate is valid for, to tell whether a host a client named
// (the Host of its request) is one this service really answers as.
class CertificateNames {
public:
    // Reads the first certificate of a PEM file; one that cannot be read covers nothing.
    explicit CertificateNames(const std::string& certificateFile);
    ~CertificateNames();
    CertificateNames(const CertificateNames&) = delete;
    CertificateNames& operator=(const CertificateNames&) = delete;

    // Whether the certificate names this host: a DNS name (wildcards as TLS clients match them) or
    // an IP address, without port or brackets.
    bool Covers(std::string_view host) const;

    // The host name of an HTTP Host value ("name:port", "[v6]:port"), without port or brackets.
    static std::string HostName(std::string_view hostValue);

private:
    x509_st* certificate_ = nullptr;
};

} // namespace bfs
