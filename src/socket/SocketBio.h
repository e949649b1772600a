#pragma once

#include <openssl/types.h>

namespace bf {

// What the socket BIO saw of its descriptor: the errno of its last failed call, and whether the
// peer ended the stream.
struct SocketBioState {
    int fd = -1;
    int lastErrno = 0;
    bool endOfStream = false; // recv() returned 0; OpenSSL asks through BIO_CTRL_EOF
};

// A BIO over a connected socket that sends with MSG_NOSIGNAL: a write to a connection the peer has
// closed fails with EPIPE instead of raising SIGPIPE, which would end the whole process. Works for
// blocking and non-blocking sockets (EAGAIN becomes a retry). The state must outlive the BIO; the
// BIO never closes the descriptor.
BIO* NewSocketBio(SocketBioState& state);

} // namespace bf
