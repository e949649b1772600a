#pragma once

#include "server/line/Asio.h"
#include "socket/SocketBio.h"

#include <string>

struct ssl_st;     // OpenSSL's SSL
struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bfs {

// What the game port and the account port share at the start of a server-side TLS connection:
// OpenSSL works straight on the non-blocking socket through a socket BIO and Asio only says when
// the socket is ready, so an idle connection holds little more than its TLS session.
namespace ServerTls {

// A server context for TLS 1.2 and later with the certificate chain and key: idle connections
// give their buffers back (SSL_MODE_RELEASE_BUFFERS), writes may be partial and retried from a
// moved buffer, and no session tickets are sent (clients do not resume). Null when the files
// cannot be used or the key does not belong to the certificate.
ssl_ctx_st* NewContext(const std::string& certificateFile, const std::string& privateKeyFile);

// The peer's address as text, "unknown" when the socket has none.
std::string RemoteAddress(const tcp::socket& socket);

// Readies an accepted socket for the server side of a handshake: no Nagle delay, non-blocking, a
// socket BIO over `state` (which must outlive the session) and the accept state. False when it
// cannot, and then the connection should end.
bool Begin(tcp::socket& socket, ssl_st* ssl, bf::SocketBioState& state);

// The reason of the last OpenSSL failure (SSL_get_error's `error`), or the system's for a failed
// socket call.
std::string FailureText(int error);

} // namespace ServerTls

} // namespace bfs
