#include "support/StalledTlsPeer.h"

#include "support/TestTlsContext.h"
#include "support/TlsTestServer.h"

#include <openssl/ssl.h>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace bf::test {

StalledTlsPeer::StalledTlsPeer() {
    thread_ = std::thread([this] { Serve(); });
}

StalledTlsPeer::~StalledTlsPeer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    listener_.Shutdown();
    thread_.join();
}

NetworkClient::Options StalledTlsPeer::ClientOptions() const {
    NetworkClient::Options options;
    options.host = "127.0.0.1";
    options.port = listener_.Port();
    options.thumbprint = TlsTestServer::TestCertificate().thumbprint;
    options.connectTimeout = TlsTestServer::DefaultTimeout;
    return options;
}

void StalledTlsPeer::Greet() {
    {
        std::lock_guard lock(mutex_);
        greet_ = true;
    }
    changed_.notify_all();
}

bool StalledTlsPeer::WaitForHandshake() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return handshakeDone_; });
}

void StalledTlsPeer::Serve() {
    // A client that has gone makes writes fail with EPIPE instead of ending the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL_CTX* context = NewTestServerContext();
    const int fd = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
    SSL* ssl = nullptr;
    if (fd >= 0) {
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::unique_lock lock(mutex_);
            handshakeDone_ = true;
            changed_.notify_all();
            // One greeting line, when the test asks, tells it that the client's reader runs.
            changed_.wait(lock, [this] { return greet_ || stop_; });
            if (greet_) {
                lock.unlock();
                SSL_write(ssl, Greeting, sizeof Greeting - 1);
            }
        } else {
            changed_.notify_all();
        }
    }
    // From here on nothing is read: the client's bytes pile up until its socket is full.
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_; });
    }
    if (ssl) {
        SSL_free(ssl);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    SSL_CTX_free(context);
}

} // namespace bf::test
