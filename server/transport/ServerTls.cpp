/*
 * Prepares the server side of TLS connections and words their failures. Begin ties an SSL object
 * to an accepted socket but leaves the handshake to the caller. FailureText reads errno and
 * OpenSSL's error queue, so it must run on the failing thread before other calls change them.
 */
#include "server/transport/ServerTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace bfs::ServerTls {

ssl_ctx_st* NewContext(const std::string& certificateFile, const std::string& privateKeyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // An idle connection gives its read and write buffers back to OpenSSL's pool: most of the
    // time a connection waits, and the buffers are most of its memory.
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                                  SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_num_tickets(context, 0);
    // The order matters: the key check compares the two items loaded just before it. The chain
    // file holds the server's own certificate first, then any intermediates.
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

std::string RemoteAddress(const tcp::socket& socket) {
    boost::system::error_code error;
    const auto remote = socket.remote_endpoint(error);
    return error ? std::string("unknown") : remote.address().to_string();
}

bool Begin(tcp::socket& socket, ssl_st* ssl, bf::SocketBioState& state) {
    boost::system::error_code error;
    socket.set_option(tcp::no_delay(true), error);
    socket.non_blocking(true, error);
    state.fd = socket.native_handle();
    // Each call overwrites error, so only the result of non_blocking counts here: a refused
    // no_delay does not end the connection.
    BIO* bio = ssl == nullptr || error ? nullptr : bf::NewSocketBio(state);
    if (bio == nullptr) {
        return false;
    }
    // The session takes ownership of the BIO, used for both directions, and frees it with itself.
    SSL_set_bio(ssl, bio, bio);
    SSL_set_accept_state(ssl);
    return true;
}

std::string FailureText(int error) {
    if (error == SSL_ERROR_SYSCALL) {
        return errno != 0 ? std::string(std::strerror(errno)) : "connection ended without TLS close";
    }
    // Peeking leaves the entry in the queue; zero means OpenSSL recorded no reason.
    const unsigned long code = ERR_peek_last_error();
    if (code == 0) {
        return "TLS error " + std::to_string(error);
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

} // namespace bfs::ServerTls
