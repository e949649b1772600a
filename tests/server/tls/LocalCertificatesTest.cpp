/*
 * Runs LocalCertificates::Prepare on fresh temporary folders and checks which files it makes, when
 * it makes the certificate again and which input it refuses. Some tests then put the files to use:
 * CertificateServer presents them from its own thread on a loopback port. Either NetworkClient
 * connects with a thumbprint, or VerifiedHandshake connects with the CA file and a name to check.
 * The server handles its connections one after another, so a client must be gone before the next
 * is served or the server is destroyed.
 */
#include "server/tls/LocalCertificates.h"
#include "server/support/TempFolder.h"

#include "net/NetworkClient.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace bfs {
namespace {

using namespace std::chrono_literals;

// A TLS server on 127.0.0.1 presenting the given files. It takes one connection at a time, completes
// the handshake (or not) and reads until the client goes.
class CertificateServer {
public:
    explicit CertificateServer(const CertificateFiles& files) {
        // A client that leaves early must not end the test when the server still writes to it.
        signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_server_method());
        EXPECT_EQ(SSL_CTX_use_certificate_chain_file(context_, files.certificateFile.c_str()), 1);
        EXPECT_EQ(SSL_CTX_use_PrivateKey_file(context_, files.keyFile.c_str(), SSL_FILETYPE_PEM), 1);
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 here, so the system picks a free one, and getsockname reads it back
        // for Port(). Tests running side by side therefore do not collide.
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread starts last because Serve uses context_ and listener_ from its first round.
        thread_ = std::thread([this] { Serve(); });
    }

    ~CertificateServer() {
        // Shutting the listener down wakes the thread from accept, which makes Serve return;
        // without it join could wait forever. The descriptor and the context are released only
        // after join, when the thread no longer uses them.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
        SSL_CTX_free(context_);
    }

    int Port() const { return port_; }

private:
    void Serve() {
        for (;;) {
            const int fd = accept(listener_, nullptr, nullptr);
            // This is the loop's only exit, reached when the destructor shuts the listener down.
            if (fd < 0) {
                return;
            }
            SSL* ssl = SSL_new(context_);
            SSL_set_fd(ssl, fd);
            // A client that refuses the certificate makes this fail, which some tests intend, so
            // it is no test failure here.
            if (SSL_accept(ssl) == 1) {
                char buffer[256];
                // What the client sends is discarded; the loop ends when the client closes or the
                // connection breaks.
                while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
                }
            }
            SSL_free(ssl);
            close(fd);
            // OpenSSL keeps errors in a queue per thread, so those of a refused handshake would
            // otherwise carry over to the next connection.
            ERR_clear_error();
        }
    }

    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A handshake from a client that trusts only caFile and checks the name it asks for.
bool VerifiedHandshake(int port, const std::string& caFile, const std::string& name) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // With SSL_VERIFY_PEER the handshake itself fails when the chain or the name does not check
    // out; a client's default would let it continue.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    SSL* ssl = SSL_new(context);
    in_addr ip{};
    // An address must match an IP entry of the certificate and a host name a DNS entry, so each
    // needs its own check. Only a host name is also sent as SNI, which does not allow IP
    // addresses.
    if (inet_pton(AF_INET, name.c_str(), &ip) == 1) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
        SSL_set1_host(ssl, name.c_str());
        SSL_set_tlsext_host_name(ssl, name.c_str());
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The connection goes to loopback whatever the name is, so "harbour.lan" needs no name lookup
    // and only the certificate decides the result.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool verified = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL_set_fd(ssl, fd);
        verified = SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK;
        if (verified) {
            // Tells the server that the client is done, so its SSL_read loop ends before the
            // socket closes.
            SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
    close(fd);
    SSL_CTX_free(context);
    ERR_clear_error();
    return verified;
}

// Keeps the permission bits and drops the file type. When stat fails, the zeroed struct gives 0,
// which equals none of the modes the tests expect.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// A file that is missing or empty gives an empty string.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(LocalCertificates, FirstStartMakesACaAndAServerCertificateWithPrivateKeysAndAThumbprintFile) {
    TempFolder data;
    // With nothing configured, Prepare has to make its own files under the data folder's "tls".
    const CertificateFiles files = LocalCertificates::Prepare({}, data.Path().string());
    EXPECT_TRUE(files.made);
    EXPECT_EQ(ModeOf(files.keyFile), 0600u);
    EXPECT_EQ(ModeOf((data.Path() / "tls" / "ca-key.pem").string()), 0600u);
    EXPECT_EQ(ModeOf((data.Path() / "tls").string()), 0700u);
    ASSERT_EQ(files.thumbprint.size(), 40u);
    EXPECT_EQ(files.thumbprint.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(FirstLine(files.thumbprintFile), files.thumbprint);

    // A second start loads the same certificate.
    const CertificateFiles again = LocalCertificates::Prepare({}, data.Path().string());
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.thumbprint, files.thumbprint);
}

TEST(LocalCertificates, TheClientsPinCheckAcceptsTheThumbprintAndRefusesAnother) {
    TempFolder data;
    const CertificateFiles files = LocalCertificates::Prepare({}, data.Path().string());
    CertificateServer server(files);
    bf::RecordingLog log;

    // The constructor does the connecting, so building a temporary client is the whole check. It
    // is gone at the end of the statement, which frees the server for the next one.
    EXPECT_NO_THROW(bf::NetworkClient({"127.0.0.1", server.Port(), files.thumbprint, 5000ms}, log));

    std::string other = files.thumbprint;
    // Changing one digit to another valid one keeps the length and the alphabet: "3F..." becomes
    // "AF..." and "AF..." becomes "BF...". Only the comparison can then refuse it.
    other[0] = other[0] == 'A' ? 'B' : 'A';
    try {
        bf::NetworkClient client({"127.0.0.1", server.Port(), other, 5000ms}, log);
        ADD_FAILURE() << "a wrong thumbprint was accepted";
    } catch (const bf::NetworkClient::ConnectError& error) {
        // Checking the step as well keeps a failure for another reason, such as a refused
        // connection, from passing as a pin mismatch.
        EXPECT_EQ(error.Step(), bf::NetworkClient::ConnectStep::CertificatePin);
    }
}

TEST(LocalCertificates, AClientTrustingTheCaVerifiesLocalhostAnd127001Only) {
    TempFolder data;
    const CertificateFiles files = LocalCertificates::Prepare({}, data.Path().string());
    CertificateServer server(files);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"localhost", true}, {"127.0.0.1", true}, {"brinefleet.example", false}, {"127.0.0.2", false}};
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(VerifiedHandshake(server.Port(), files.caFile, name), expected) << name;
    }
}

// For a LAN: extra names go into the made certificate, which is made again from the same CA when
// a name is added later (the thumbprint file follows), and kept when it names them already.
TEST(LocalCertificates, ExtraNamesGoIntoTheMadeCertificateFromTheSameCa) {
    TempFolder data;
    const CertificateFiles first = LocalCertificates::Prepare({}, data.Path().string());
    const std::string ca = FirstLine(first.caFile);
    LocalCertificates::Configured lan;
    lan.extraNames = {"192.168.1.20", "harbour.lan"};
    // The folder already holds a certificate without these names, so this call has to replace it,
    // and the new thumbprint must differ.
    const CertificateFiles files = LocalCertificates::Prepare(lan, data.Path().string());
    EXPECT_TRUE(files.made) << "a name was missing, so the certificate was made again";
    EXPECT_NE(files.thumbprint, first.thumbprint);
    EXPECT_EQ(FirstLine(files.thumbprintFile), files.thumbprint);
    EXPECT_EQ(FirstLine(files.caFile), ca) << "the same CA signs it";
    EXPECT_FALSE(LocalCertificates::Prepare(lan, data.Path().string()).made) << "kept once it has the names";

    CertificateServer server(files);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"localhost", true}, {"192.168.1.20", true}, {"harbour.lan", true}, {"192.168.1.21", false}};
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(VerifiedHandshake(server.Port(), files.caFile, name), expected) << name;
    }
    LocalCertificates::Configured injected;
    // In OpenSSL's comma-separated syntax for alternative names this one string would read as two
    // entries, evil.lan and bank.example, so Prepare must throw.
    injected.extraNames = {"evil.lan,DNS:bank.example"};
    EXPECT_THROW(LocalCertificates::Prepare(injected, data.Path().string()), CertificateError);
}

TEST(LocalCertificates, ConfiguredFilesAreUsedAndAMismatchedKeyIsRefused) {
    TempFolder made;
    // Files made in one folder serve as the configured ones for a second, empty folder, so
    // whatever appears in the second comes from the calls below.
    const CertificateFiles local = LocalCertificates::Prepare({}, made.Path().string());
    TempFolder data;
    const CertificateFiles configured = LocalCertificates::Prepare(
        {local.certificateFile, local.keyFile, local.caFile, {}}, data.Path().string());
    EXPECT_FALSE(configured.made);
    EXPECT_EQ(configured.certificateFile, local.certificateFile);
    EXPECT_EQ(configured.thumbprint, local.thumbprint);
    // The thumbprint file is written for a configured certificate as well, while the next check
    // shows that no CA is made beside it.
    EXPECT_EQ(FirstLine(configured.thumbprintFile), local.thumbprint);
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "tls" / "ca.pem"));

    // The CA's key is a well-formed key that belongs to a different certificate, so the refusal
    // comes from the mismatch and not from an unreadable file.
    const std::string caKey = (made.Path() / "tls" / "ca-key.pem").string();
    EXPECT_THROW(LocalCertificates::Prepare({local.certificateFile, caKey, {}, {}}, data.Path().string()),
                 CertificateError);
    // Here the key is good and the certificate's path does not exist: Prepare must throw rather
    // than fall back to making its own.
    EXPECT_THROW(
        LocalCertificates::Prepare({local.caFile + ".missing", local.keyFile, {}, {}}, data.Path().string()),
        CertificateError);
}

} // namespace
} // namespace bfs
