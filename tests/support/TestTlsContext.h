#pragma once

struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bf::test {

// A new TLS server context with the process's test certificate, so that clients pin the same
// thumbprint, and without session tickets, so that nothing is written after the handshake. The
// caller frees it with SSL_CTX_free.
ssl_ctx_st* NewTestServerContext();

} // namespace bf::test
