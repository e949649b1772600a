/*
 * Runs one worker thread that accepts a single TCP client, stops at a gate, then completes TLS and
 * collects what the client sends. The test thread and the worker meet through flags guarded by one
 * mutex and one condition variable. WaitForClient sees the accept, Open releases the handshake,
 * and ReceivedUntilClose waits for the end.
 */
#include "support/GatedTlsPeer.h"

#include "support/TestTlsContext.h"

#include <openssl/ssl.h>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace bf::test {

GatedTlsPeer::GatedTlsPeer() {
    thread_ = std::thread([this] { Serve(); });
}

// Serve can be waiting at the gate, which stop_ ends, or in accept, which the listener shutdown is
// for; both come before the join.
GatedTlsPeer::~GatedTlsPeer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    listener_.Shutdown();
    thread_.join();
}

bool GatedTlsPeer::WaitForClient() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return accepted_; });
}

void GatedTlsPeer::Open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

std::optional<std::string> GatedTlsPeer::ReceivedUntilClose() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return closed_; }) || handshakeFailed_) {
        return std::nullopt;
    }
    return received_;
}

void GatedTlsPeer::Serve() {
    // A client that has gone makes writes fail with EPIPE instead of ending the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int fd = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    {
        // The flag is set and announced before the wait, which gives up the lock so that Open can
        // take it. An earlier Open also counts, since open_ stays true.
        std::unique_lock lock(mutex_);
        accepted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_ || stop_; });
        if (stop_) {
            ::close(fd);
            return;
        }
    }
    // Reads give up after a while, so a client that never closes cannot hold the destructor.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL_CTX* context = NewTestServerContext();
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    const bool handshook = SSL_accept(ssl) == 1;
    std::string received;
    char buffer[4096];
    for (int count = 0; handshook && (count = SSL_read(ssl, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(count));
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(fd);
    {
        // Readers wait on closed_, so the text and the handshake result are stored under the same
        // lock hold.
        std::lock_guard lock(mutex_);
        received_ = std::move(received);
        handshakeFailed_ = !handshook;
        closed_ = true;
    }
    changed_.notify_all();
}

} // namespace bf::test
