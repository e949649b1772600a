/*
 * Accepts loopback clients on one thread and gives each a thread of its own, which alone uses that
 * client's TLS session while it runs. Test threads reach it through state under a mutex: commands
 * go in by a queue plus an eventfd that interrupts poll, and received bytes and progress come out
 * with a condition variable that wakes the waiting test. The accepted sockets are non-blocking, so
 * one poll can watch the network and the commands together. Ending follows a fixed order: signal
 * the eventfd, join the thread, and only then free what it used.
 */
#include "support/TlsTestServer.h"

#include "support/TestTlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <stdexcept>

namespace bf {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it has to be called right after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("TlsTestServer: " + what + ": " + std::strerror(errno));
}

// The server writes through OpenSSL's own socket code, so a write to a client that has gone raises
// SIGPIPE. Blocked on the server's threads only, it stays pending there instead of ending the test
// program, while the client's threads keep the default and would still show a SIGPIPE of its own.
void BlockSigPipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Adds 1 to the eventfd's counter. The descriptor stays readable until it is read, so a signal
// given before the other thread reaches poll is not lost.
void Signal(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventFd, &one, sizeof one);
}

// One read takes the whole count and resets it to zero, so several signals can end up as a single
// wake-up.
void Drain(int eventFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(eventFd, &count, sizeof count);
}

} // namespace

TlsTestServer::TlsTestServer() {
    // Without session tickets: the client never resumes, and they only add bytes after the handshake.
    context_ = test::NewTestServerContext();
    // With partial writes a call may succeed after only some of the bytes, which is why Run counts
    // them in sentUpTo. The second mode lets a retried write come from a different buffer address.
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        Fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // getsockname then tells which one it was.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(listener_, 64) < 0) {
        Fail("bind/listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because AcceptLoop uses the context, the listener and the eventfd from its
    // first round.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TlsTestServer::~TlsTestServer() {
    // This eventfd is never drained, so the signal holds even if the accept thread is busy with a
    // client and polls only later.
    Signal(wake_);
    acceptor_.join();
    // After the join nothing can be added any more, so the queue is emptied without the lock.
    // Connections already handed out live on through their shared pointers.
    waiting_.clear();
    ::close(listener_);
    ::close(wake_);
    // Drops only the server's own reference: each SSL object keeps the context alive until it is
    // freed itself.
    SSL_CTX_free(context_);
}

NetworkClient::Options TlsTestServer::ClientOptions() const {
    NetworkClient::Options options;
    options.host = "127.0.0.1";
    options.port = port_;
    options.thumbprint = Thumbprint();
    options.connectTimeout = DefaultTimeout;
    return options;
}

// Connections arriving before the call wait in the queue, so a test may connect its client first
// and ask afterwards. The handshake may still be running when one is returned.
std::shared_ptr<TlsTestServer::Connection> TlsTestServer::NextConnection(Duration timeout) {
    std::unique_lock lock(mutex_);
    if (!accepted_.wait_for(lock, timeout, [this] { return !waiting_.empty(); })) {
        return nullptr;
    }
    auto connection = std::move(waiting_.front());
    waiting_.pop_front();
    return connection;
}

void TlsTestServer::AcceptLoop() {
    BlockSigPipeOnThisThread();
    for (;;) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // After an interrupted poll both revents are still zero, so the loop goes on to accept,
        // which at worst fails at once and leads back to poll.
        if (::poll(entries, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (entries[1].revents) {
            return;
        }
        // The listener is non-blocking because a client may give up between poll and accept; a
        // blocking accept would then hang and miss the stop signal. The accepted socket gets the
        // flag too, as the connection's loop relies on it.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Nagle's algorithm would hold a short line back until the previous one is acknowledged,
        // which with delayed ACKs adds some 40 ms to any latency measured through this server.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // The connection takes over the descriptor and starts its own thread, so a slow handshake
        // does not hold up the next client.
        auto connection = std::make_shared<Connection>(context_, fd);
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(connection));
        accepted_.notify_all();
    }
}

TlsTestServer::Connection::Connection(ssl_ctx_st* context, int fd)
    : fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), ssl_(SSL_new(context)) {
    // SSL_set_fd does not pass ownership on, so the destructor closes the descriptor itself after
    // SSL_free.
    SSL_set_fd(ssl_, fd_);
    SSL_set_accept_state(ssl_);
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "test-server");
        Run();
    });
}

TlsTestServer::Connection::~Connection() {
    {
        // The flag is set before the wake-up, so the thread finds it when poll returns. Commands
        // still queued are then dropped; a test that needs them carried out calls WaitUntilDone
        // first.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    thread_.join();
    SSL_free(ssl_);
    ::close(fd_);
    ::close(wake_);
}

void TlsTestServer::Connection::Wake() {
    Signal(wake_);
}

void TlsTestServer::Connection::Queue(Kind kind, std::string bytes) {
    {
        // The command and its count change under one lock, so WaitUntilDone never sees one without
        // the other. Commands queued during the handshake wait here until Run reaches its loop.
        std::lock_guard lock(mutex_);
        commands_.push_back(Command{kind, std::move(bytes)});
        ++queued_;
    }
    Wake();
}

void TlsTestServer::Connection::Send(std::string bytes) {
    Queue(Kind::Tls, std::move(bytes));
}

void TlsTestServer::Connection::SendRaw(std::string bytes) {
    Queue(Kind::Raw, std::move(bytes));
}

void TlsTestServer::Connection::Close() {
    Queue(Kind::Close, {});
}

void TlsTestServer::Connection::CloseWithoutNotify() {
    Queue(Kind::CloseWithoutNotify, {});
}

bool TlsTestServer::Connection::WaitForHandshake(Duration timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return handshakeEnded_; });
    // Also false when the time runs out with the handshake still going on.
    return handshakeSucceeded_;
}

bool TlsTestServer::Connection::WaitUntilDone(Duration timeout) {
    std::unique_lock lock(mutex_);
    // The target is fixed at the call. With three commands queued and one finished it waits for
    // finished_ to reach 3, and a fourth queued meanwhile does not prolong the wait.
    const auto target = queued_;
    return changed_.wait_for(lock, timeout, [&] { return finished_ >= target; });
}

std::string TlsTestServer::Connection::WaitForBytes(std::size_t count, Duration timeout) {
    std::unique_lock lock(mutex_);
    // An ended client also ends the wait, so the result can be shorter than count. The bytes are
    // not consumed: lines already taken by ReadLine are still in it.
    changed_.wait_for(lock, timeout, [&] { return received_.size() >= count || peerClosed_; });
    return received_;
}

std::optional<std::string> TlsTestServer::Connection::ReadLine(Duration timeout) {
    std::unique_lock lock(mutex_);
    std::size_t end = std::string::npos;
    // The search starts at the cursor, and received_ is never cut. With "ab\ncd\n" the first call
    // finds 2, returns "ab" and moves the cursor to 3; the second finds 5 and returns "cd". A
    // complete line is still returned after the client has closed, while an unfinished one stays
    // where it is.
    changed_.wait_for(lock, timeout, [&] {
        end = received_.find('\n', lineCursor_);
        return end != std::string::npos || peerClosed_;
    });
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = received_.substr(lineCursor_, end - lineCursor_);
    lineCursor_ = end + 1;
    return line;
}

bool TlsTestServer::Connection::WaitForPeerClose(Duration timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return peerClosed_; });
}

bool TlsTestServer::Connection::Handshake() {
    const auto deadline = Clock::now() + DefaultTimeout;
    for (;;) {
        // SSL_get_error also looks at this thread's error queue, so an old entry would make a
        // plain "want read" look like a failure.
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl_);
        if (result == 1) {
            return true;
        }
        const int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            return false;
        }
        // Measured against one fixed deadline, so a client that sends its handshake in small
        // pieces cannot stretch the total time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entries[2] = {{fd_, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0},
                             {wake_, POLLIN, 0}};
        ::poll(entries, 2, static_cast<int>(left.count()));
        // Checked after every poll, so that destroying a connection does not have to wait for the
        // handshake's deadline.
        std::lock_guard lock(mutex_);
        if (stop_) {
            return false;
        }
    }
}

void TlsTestServer::Connection::Run() {
    BlockSigPipeOnThisThread();
    const bool succeeded = Handshake();
    {
        std::lock_guard lock(mutex_);
        handshakeEnded_ = true;
        handshakeSucceeded_ = succeeded;
        // A failed handshake counts as an ended client, so that ReadLine, WaitForBytes and
        // WaitForPeerClose return instead of running into their time limits.
        peerClosed_ = !succeeded;
    }
    changed_.notify_all();

    bool reading = succeeded; // until the client ends its side
    bool closed = !succeeded; // until this side has closed
    std::string outgoing;     // the bytes of the command being carried out
    std::size_t sentUpTo = 0; // how many of them are out
    bool commandActive = false;
    Command command{Kind::Tls, {}};
    bool wantWrite = false;
    char buffer[16 * 1024];

    for (;;) {
        // Take the next command when the last one is done.
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return;
            }
            if (!commandActive && !commands_.empty()) {
                command = std::move(commands_.front());
                commands_.pop_front();
                outgoing = std::move(command.bytes);
                sentUpTo = 0;
                commandActive = true;
            }
        }

        bool progressed = false;
        if (commandActive) {
            bool done = false;
            if (closed) {
                // Counting it as finished keeps WaitUntilDone from hanging on commands queued
                // after a close or a failed handshake.
                done = true; // nothing more can be carried out on a closed connection
            } else if (command.kind == Kind::Tls) {
                while (sentUpTo < outgoing.size()) {
                    ERR_clear_error();
                    std::size_t written = 0;
                    const int result =
                        SSL_write_ex(ssl_, outgoing.data() + sentUpTo, outgoing.size() - sentUpTo, &written);
                    if (result == 1) {
                        sentUpTo += written;
                        continue;
                    }
                    const int error = SSL_get_error(ssl_, result);
                    // When the session wants to read first, wantWrite stays false: the read step
                    // below and POLLIN bring the loop back here, and the write goes on from
                    // sentUpTo.
                    if (error == SSL_ERROR_WANT_WRITE) {
                        wantWrite = true;
                    } else if (error != SSL_ERROR_WANT_READ) {
                        // Dropped bytes count as done too, so a true result from WaitUntilDone
                        // does not prove that the client got them.
                        sentUpTo = outgoing.size(); // the client is gone; drop the rest
                    }
                    break;
                }
                done = sentUpTo == outgoing.size();
            } else if (command.kind == Kind::Raw) {
                while (sentUpTo < outgoing.size()) {
                    const ssize_t sent =
                        ::send(fd_, outgoing.data() + sentUpTo, outgoing.size() - sentUpTo, MSG_NOSIGNAL);
                    if (sent > 0) {
                        sentUpTo += static_cast<std::size_t>(sent);
                        continue;
                    }
                    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        wantWrite = true;
                    } else if (!(sent < 0 && errno == EINTR)) {
                        sentUpTo = outgoing.size();
                    }
                    break;
                }
                done = sentUpTo == outgoing.size();
            } else {
                if (command.kind == Kind::Close) {
                    // Called once, which sends close_notify without waiting for the client's
                    // answer. Reading goes on afterwards, so later bytes from the client still
                    // arrive in received_.
                    SSL_shutdown(ssl_);
                }
                // Only the sending side: unread bytes from the client would turn a full close into a
                // reset, and the tests want the client to see an orderly end.
                ::shutdown(fd_, SHUT_WR);
                closed = true;
                done = true;
            }
            if (done) {
                commandActive = false;
                outgoing = std::string();
                wantWrite = false;
                progressed = true;
                {
                    std::lock_guard lock(mutex_);
                    ++finished_;
                }
                changed_.notify_all();
            }
        }

        if (reading) {
            std::string arrived;
            bool ended = false;
            // Reads until the session has nothing more to give, because OpenSSL may already hold
            // decrypted bytes that poll on the socket would not report.
            for (;;) {
                ERR_clear_error();
                std::size_t count = 0;
                const int result = SSL_read_ex(ssl_, buffer, sizeof buffer, &count);
                if (result == 1) {
                    arrived.append(buffer, count);
                    continue;
                }
                const int error = SSL_get_error(ssl_, result);
                // Everything else ends the reading: close_notify, a bare FIN and a broken
                // connection look the same to the test.
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    ended = true;
                }
                break;
            }
            if (!arrived.empty() || ended) {
                {
                    std::lock_guard lock(mutex_);
                    received_ += arrived;
                    peerClosed_ = peerClosed_ || ended;
                }
                changed_.notify_all();
                reading = !ended;
            }
        }
        // Skipping poll matters here. Three Send calls may leave the counter at 3, and a single
        // Drain clears it, so the second and third command have no wake-up of their own left.
        if (progressed) {
            continue; // the next command may be ready
        }

        // An ended stream stays readable, so POLLIN is asked for only while reading. POLLOUT is
        // asked for only when a write is stuck, as an idle socket is nearly always writable and
        // poll would return at once.
        short events = 0;
        if (reading) {
            events |= POLLIN;
        }
        if (commandActive && wantWrite) {
            events |= POLLOUT;
        }
        pollfd entries[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
        ::poll(entries, 2, -1);
        if (entries[1].revents) {
            Drain(wake_);
        }
        if (entries[0].revents & POLLOUT) {
            wantWrite = false;
        }
    }
}

} // namespace bf
