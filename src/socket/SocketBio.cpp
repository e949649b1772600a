/*
 * Connects OpenSSL's BIO interface to send and recv on a socket descriptor. NewSocketBio attaches
 * the caller's state to a BIO, and the read, write and control functions fetch it back from there.
 * A call that would block is told through the BIO's retry flags, other failures through lastErrno
 * and the end of the stream through endOfStream.
 */
#include "socket/SocketBio.h"

#include <openssl/bio.h>

#include <cerrno>
#include <sys/socket.h>

namespace bf {

namespace {

int SocketWrite(BIO* bio, const char* data, std::size_t length, std::size_t* written) {
    auto* socket = static_cast<SocketBioState*>(BIO_get_data(bio));
    // A retry flag left from an earlier call would make a real failure look like one worth
    // repeating.
    BIO_clear_retry_flags(bio);
    socket->lastErrno = 0;
    for (;;) {
        const ssize_t sent = ::send(socket->fd, data, length, MSG_NOSIGNAL);
        if (sent >= 0) {
            *written = static_cast<std::size_t>(sent);
            return 1;
        }
        // A signal came before any byte was sent, so the same buffer is offered again.
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_write(bio);
        } else {
            socket->lastErrno = errno;
        }
        return 0;
    }
}

int SocketRead(BIO* bio, char* data, std::size_t length, std::size_t* read) {
    auto* socket = static_cast<SocketBioState*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    socket->lastErrno = 0;
    for (;;) {
        const ssize_t received = ::recv(socket->fd, data, length, 0);
        if (received > 0) {
            *read = static_cast<std::size_t>(received);
            return 1;
        }
        // recv sets no errno here, so lastErrno stays 0 and the end of the stream can be told from
        // a failure.
        if (received == 0) {
            socket->endOfStream = true;
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_read(bio);
        } else {
            socket->lastErrno = errno;
        }
        return 0;
    }
}

long SocketControl(BIO* bio, int command, long, void*) {
    switch (command) {
    // Nothing is buffered here, so a flush has no work; answering 0 would count as a failed flush.
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return static_cast<SocketBioState*>(BIO_get_data(bio))->endOfStream ? 1 : 0;
    default:
        return 0;
    }
}

int SocketCreate(BIO* bio) {
    // OpenSSL refuses reads and writes on a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    // Built on first use, once even with several threads, and shared by all these BIOs for the
    // life of the process.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* created = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "brinefleet socket");
        BIO_meth_set_write_ex(created, SocketWrite);
        BIO_meth_set_read_ex(created, SocketRead);
        BIO_meth_set_ctrl(created, SocketControl);
        BIO_meth_set_create(created, SocketCreate);
        return created;
    }();
    return method;
}

} // namespace

BIO* NewSocketBio(SocketBioState& state) {
    BIO* bio = BIO_new(SocketMethod());
    if (bio != nullptr) {
        BIO_set_data(bio, &state);
    }
    return bio;
}

} // namespace bf
