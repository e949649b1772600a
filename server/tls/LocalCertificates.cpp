/*
 * Provides the certificate and key files a TLS server starts with, either the configured pair or
 * one signed by a local CA kept in the tls folder under the data folder. Prepare picks the paths,
 * makes the CA and server certificate when a file is missing or a wanted name is not covered, then
 * checks that key and certificate match and writes the certificate's SHA-1 thumbprint beside them.
 * Making a certificate runs from a new P-256 key through the extensions to the signature, and
 * every output goes through one atomic write. OpenSSL failures surface as CertificateError.
 */
#include "server/tls/LocalCertificates.h"

#include "common/HexDigits.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace bfs {

namespace {

namespace fs = std::filesystem;

// One deleter overloaded for each OpenSSL type used here, so every handle is released when a step
// throws halfway. Freeing a BIO opened with BIO_CLOSE also closes its descriptor.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(BIGNUM* number) const { BN_free(number); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

constexpr long Day = 24 * 60 * 60;
// In seconds, as X509_gmtime_adj takes them: 3650 * 86400 = 315,360,000, which still fits a 32-bit
// long.
constexpr long CaValidity = 3650 * Day;
constexpr long ServerValidity = 825 * Day;

// The failed step with OpenSSL's own reason.
[[noreturn]] void Fail(const std::string& step) {
    std::string reason;
    // Takes the oldest queued error, which is usually the root cause. A zero code means OpenSSL
    // recorded nothing, as when fsync fails, and the message is then the step alone.
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = std::string(": ") + text;
    }
    // The error queue belongs to the thread and outlives the call; leftovers would be reported as
    // the reason for a later, unrelated failure.
    ERR_clear_error();
    throw CertificateError(step + reason);
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        Fail("making a P-256 key");
    }
    return key;
}

// The value is in OpenSSL's configuration syntax. The context gives it the two certificates that
// "hash" and "keyid" read their keys from, so the subject's public key must be set before this is
// called. X509_add_ext stores a copy, so the local extension is still freed here.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) {
        Fail(std::string("adding the certificate extension ") + OBJ_nid2sn(nid));
    }
}

// A certificate for `key` named `commonName`, signed by issuerKey; issuer null makes it self-signed.
Certificate NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                           bool authority,
                           const std::string& alternativeNames = "DNS:localhost,IP:127.0.0.1") {
    Certificate certificate(X509_new());
    std::unique_ptr<BIGNUM, Free> serial(BN_new());
    // Version 2 is the encoded form of X.509 v3, which extensions require. The random serial has
    // at most 127 bits, so it is never negative and fits in 16 bytes, within the 20 that X.509
    // allows; certificates remade by the same CA thus get different serials without a counter on
    // disk.
    if (!certificate || !serial || X509_set_version(certificate.get(), 2) != 1 ||
        BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get()))) {
        Fail("starting a certificate");
    }
    // Valid from an hour ago, so a client whose clock runs a little behind accepts it at once.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), authority ? CaValidity : ServerValidity);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brinefleet"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // A self-signed certificate is its own issuer: the issuer name is copied from its own subject,
    // so the subject entries above must be in place first.
    X509* signer = issuer ? issuer : certificate.get();
    if (X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) != 1 ||
        X509_set_pubkey(certificate.get(), key) != 1) {
        Fail("naming a certificate");
    }
    // The subject key identifier goes in before the authority one: for a self-signed certificate
    // "keyid:always" reads the identifier from this same certificate and fails if it is not there
    // yet.
    AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        // With pathlen:0 the CA can sign server certificates but no further CA beneath it.
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate.get(), signer, NID_subject_alt_name, alternativeNames.c_str());
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's size, so 0 is the failure value.
    if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0) {
        Fail("signing a certificate");
    }
    return certificate;
}

// Writes a file whole under a temporary name, then renames it, so a crash never leaves half a key;
// `mode` is set on creation (0600 for keys), whatever the umask.
template <typename WritePem>
void WriteFileAtomically(const fs::path& path, mode_t mode, WritePem&& writePem) {
    // The temporary file sits in the same folder as the target, so the rename stays within one
    // file system and replaces an older file in one step.
    const fs::path temporary = path.string() + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // The mode given to open is reduced by the umask and ignored when a leftover temporary file
    // already exists; fchmod sets it exactly in both cases, before any content is written.
    if (fd < 0 || fchmod(fd, mode) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw CertificateError("cannot write " + temporary.string());
    }
    // The BIO owns the descriptor from here on and closes it, also when a failure below throws.
    Bio bio(BIO_new_fd(fd, BIO_CLOSE));
    // The fsync puts the content on disk before the rename makes it visible under the final name;
    // the other way round, a power loss could leave the final name on an empty file.
    if (!bio || !writePem(bio.get()) || BIO_flush(bio.get()) != 1 || fsync(fd) != 0) {
        Fail("writing " + path.string());
    }
    bio.reset();
    fs::rename(temporary, path);
}

void WriteKey(const fs::path& path, EVP_PKEY* key) {
    // No cipher is passed, so the PEM text is unencrypted and the server can load it unattended;
    // the 0600 mode is what keeps other users from reading it.
    WriteFileAtomically(path, 0600, [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
}

void WriteCertificate(const fs::path& path, X509* certificate) {
    WriteFileAtomically(path, 0644, [&](BIO* bio) { return PEM_write_bio_X509(bio, certificate) == 1; });
}

// A file that cannot be opened and one without a certificate in it both end in the same exception,
// so the result is never null. Only the first certificate in the file is read.
Certificate ReadCertificate(const std::string& path) {
    Bio bio(BIO_new_file(path.c_str(), "r"));
    Certificate certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate) {
        Fail("reading the certificate " + path);
    }
    return certificate;
}

Key ReadKey(const std::string& path) {
    Bio bio(BIO_new_file(path.c_str(), "r"));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        Fail("reading the private key " + path);
    }
    return key;
}

// SHA-1 gives 20 bytes and so 40 hexadecimal digits, high half first: byte 0x3F appends digit 3,
// then digit 15.
std::string Thumbprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1) {
        Fail("computing the certificate thumbprint");
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += bf::HexDigits::Upper[digest[i] >> 4];
        hex += bf::HexDigits::Upper[digest[i] & 0x0F];
    }
    return hex;
}

// Sixteen bytes hold either form, since an IPv6 address needs all of them and an IPv4 address
// four.
bool IsAddress(const std::string& name) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, name.c_str(), bytes) == 1 || inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

// A host name of letters, digits, hyphens and dots: nothing that could add another entry to the
// certificate's name list.
bool IsHostName(const std::string& name) {
    return !name.empty() && name.size() <= 253 && name.front() != '.' && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
           });
}

// The subject alternative names: localhost and 127.0.0.1, then each extra name or address.
std::string AlternativeNames(const std::vector<std::string>& extraNames) {
    std::string names = "DNS:localhost,IP:127.0.0.1";
    for (const auto& name : extraNames) {
        if (IsAddress(name)) {
            names += ",IP:" + name;
        } else if (IsHostName(name)) {
            names += ",DNS:" + name;
        } else {
            throw CertificateError("not a host name or address for the certificate: " + name);
        }
    }
    return names;
}

// Whether the certificate names every one of `names`.
bool Covers(X509* certificate, const std::vector<std::string>& names) {
    // An empty list counts as covered. The OpenSSL checks return negative values on errors, so
    // comparing with 1 treats those as not covered.
    return std::all_of(names.begin(), names.end(), [certificate](const std::string& name) {
        return IsAddress(name) ? X509_check_ip_asc(certificate, name.c_str(), 0) == 1
                               : X509_check_host(certificate, name.c_str(), name.size(), 0, nullptr) == 1;
    });
}

// Makes the local CA (when missing) and a server certificate signed by it.
void MakeLocalCertificates(const fs::path& folder, const CertificateFiles& files,
                           const std::vector<std::string>& extraNames) {
    const fs::path caKeyFile = folder / "ca-key.pem";
    Key caKey;
    Certificate ca;
    // The CA is reused only when its key and certificate are both there. If either is missing both
    // are made anew, and clients then have to trust the new ca.pem.
    if (fs::exists(caKeyFile) && fs::exists(files.caFile)) {
        caKey = ReadKey(caKeyFile.string());
        ca = ReadCertificate(files.caFile);
    } else {
        caKey = NewKey();
        ca = NewCertificate(caKey.get(), "Brinefleet local CA", nullptr, caKey.get(), true);
        // The key is written before the certificate, so a crash between the two leaves no ca.pem
        // and the next run starts the CA again.
        WriteKey(caKeyFile, caKey.get());
        WriteCertificate(files.caFile, ca.get());
    }
    Key key = NewKey();
    Certificate certificate =
        NewCertificate(key.get(), "localhost", ca.get(), caKey.get(), false, AlternativeNames(extraNames));
    // The key first: a certificate on disk always has its key.
    WriteKey(files.keyFile, key.get());
    WriteCertificate(files.certificateFile, certificate.get());
}

void CheckPair(const CertificateFiles& files) {
    Certificate certificate = ReadCertificate(files.certificateFile);
    Key key = ReadKey(files.keyFile);
    // Compares the public key in the certificate with that of the private key, so a mismatched
    // configured pair stops here rather than at the first handshake.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        Fail("the key " + files.keyFile + " does not belong to the certificate " + files.certificateFile);
    }
}

} // namespace

std::string LocalCertificates::ThumbprintOfFile(const std::string& certificateFile) {
    // The temporary certificate lives until the end of the full expression, so the raw pointer
    // stays valid while the digest is computed.
    return Thumbprint(ReadCertificate(certificateFile).get());
}

CertificateFiles LocalCertificates::Prepare(const Configured& configured, const std::string& dataFolder) {
    const fs::path folder = fs::path(dataFolder) / "tls";
    std::error_code error;
    // The folder is needed even with a configured certificate, because the thumbprint file is
    // written there.
    fs::create_directories(folder, error);
    if (error) {
        throw CertificateError("cannot make the folder " + folder.string() + ": " + error.message());
    }
    // Replaces the folder's mode with 0700. A failure does not stop the start, as this overload
    // reports through error instead of throwing.
    fs::permissions(folder, fs::perms::owner_all, error);

    CertificateFiles files;
    // Configured files are used as they are: nothing is generated, and extraNames is not
    // consulted.
    if (!configured.certificateFile.empty()) {
        files.certificateFile = configured.certificateFile;
        files.keyFile = configured.keyFile;
        files.caFile = configured.caFile;
    } else {
        files.certificateFile = (folder / "server.pem").string();
        files.keyFile = (folder / "server-key.pem").string();
        files.caFile = (folder / "ca.pem").string();
        // A certificate that lacks a name now asked for is made again from the same CA: clients that
        // trust the CA go on trusting it; the pin and the thumbprint file change with it.
        if (!fs::exists(files.certificateFile) || !fs::exists(files.keyFile) || !fs::exists(files.caFile) ||
            !Covers(ReadCertificate(files.certificateFile).get(), configured.extraNames)) {
            MakeLocalCertificates(folder, files, configured.extraNames);
            files.made = true;
        }
    }
    CheckPair(files);
    files.thumbprint = ThumbprintOfFile(files.certificateFile);
    files.thumbprintFile = (folder / "server.sha1").string();
    // Written on every call, so the file follows a configured certificate that was exchanged since
    // the last start. It holds 41 bytes, the 40 digits and a newline.
    WriteFileAtomically(files.thumbprintFile, 0644, [&](BIO* bio) {
        const std::string line = files.thumbprint + "\n";
        return BIO_write(bio, line.data(), static_cast<int>(line.size())) == static_cast<int>(line.size());
    });
    return files;
}

} // namespace bfs
