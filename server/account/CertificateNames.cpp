/*
 * Loads one X.509 certificate with OpenSSL, keeps it for the object's life and answers whether a
 * host matches it. Covers compares the text as given, so a Host value goes through HostName first
 * to lose its port and brackets.
 */
#include "server/account/CertificateNames.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace bfs {

CertificateNames::CertificateNames(const std::string& certificateFile) {
    if (FILE* file = std::fopen(certificateFile.c_str(), "r")) {
        certificate_ = PEM_read_X509(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
}

CertificateNames::~CertificateNames() {
    X509_free(certificate_);
}

bool CertificateNames::Covers(std::string_view host) const {
    if (certificate_ == nullptr || host.empty()) {
        return false;
    }
    const std::string name(host);
    // Text that is no IP address gives a result other than 1 here and goes on to the DNS name
    // check.
    if (X509_check_ip_asc(certificate_, name.c_str(), 0) == 1) {
        return true;
    }
    return X509_check_host(certificate_, name.data(), name.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                           nullptr) == 1;
}

std::string CertificateNames::HostName(std::string_view hostValue) {
    if (hostValue.starts_with('[')) {
        // "[::1]:443" gives "::1"; an unclosed bracket gives empty text, which Covers answers with
        // false.
        const auto end = hostValue.find(']');
        return end == std::string_view::npos ? std::string() : std::string(hostValue.substr(1, end - 1));
    }
    return std::string(hostValue.substr(0, hostValue.find(':')));
}

} // namespace bfs
