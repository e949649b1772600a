#include "net/NetworkClient.h"

#include "common/HexDigits.h"
#include "common/LineSplitter.h"
#include "platform/Configuration.h"
#include "platform/Log.h"
#include "socket/SocketBio.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>

namespace bf {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t ReadChunk = 16 * 1024;
// Bytes read per hold of the lock, so a writer waits at most a few records for its turn.
constexpr std::size_t ReadBatch = 4 * ReadChunk;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// The oldest queued OpenSSL error of this thread as text, or the fallback when there is none.
std::string OpenSslErrorText(std::string fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return fallback;
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string_view StepName(NetworkClient::ConnectStep step) {
    switch (step) {
    case NetworkClient::ConnectStep::Resolve:
        return "resolve";
    case NetworkClient::ConnectStep::Connect:
        return "connect";
    case NetworkClient::ConnectStep::Handshake:
        return "TLS handshake";
    case NetworkClient::ConnectStep::CertificatePin:
        return "certificate pin";
    case NetworkClient::ConnectStep::TimeLimit:
        return "time limit";
    }
    return "connect";
}

// What PollUntil returns when the abandon descriptor became readable.
constexpr int Abandoned = -2;

// Waits up to the deadline for the events on fd; returns the events seen, 0 on expiry, -1 on error,
// Abandoned when abandonFd (if not -1) becomes readable first.
int PollUntil(int fd, short events, Clock::time_point deadline, int abandonFd = -1) {
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return 0;
        }
        // Whole milliseconds, rounded up so the wait never ends before the deadline.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd entries[2] = {{fd, events, 0}, {abandonFd, POLLIN, 0}};
        const int ready = ::poll(entries, abandonFd >= 0 ? 2 : 1,
                                 static_cast<int>(std::min<long long>(milliseconds, 60'000)));
        if (ready > 0 && entries[1].revents != 0) {
            return Abandoned;
        }
        if (ready > 0) {
            return entries[0].revents;
        }
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
    }
}

// Waits without a limit; Disconnect's shutdown() of the socket ends the wait.
void PollForever(int fd, short events) {
    pollfd entry{fd, events, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// SHA-1 of the certificate's DER encoding as 40 uppercase hexadecimal digits.
std::string Thumbprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1) {
        return {};
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += HexDigits::Upper[digest[i] >> 4];
        text += HexDigits::Upper[digest[i] & 0xF];
    }
    return text;
}

// What the certificate check compares against, and what it found.
struct PinCheck {
    std::string expectedThumbprint;
    bool mismatch = false;
};

// The certificate check of the handshake. It replaces OpenSSL's chain verification: the pin alone
// decides, so an untrusted chain, another name or an expired certificate do not matter.
int MyRemoteCertificateValidationCallback(X509_STORE_CTX* store, void*) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = static_cast<PinCheck*>(SSL_get_app_data(ssl));
    X509* certificate = X509_STORE_CTX_get0_cert(store);
    if (certificate && Thumbprint(certificate) == check->expectedThumbprint) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    check->mismatch = true;
    std::cout << "Certificate thumbprint mismatch!" << std::endl;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// The client settings shared by every connection of the process. Making a context costs about a
// third of a millisecond (OpenSSL 3 looks up its algorithms), so it is made once; it holds nothing
// of a single connection: the expected thumbprint travels with each session.
SSL_CTX* SharedContext() {
    static SSL_CTX* const context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (!made) {
            return made;
        }
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        // A non-blocking write may be finished in several calls, from a buffer that has moved.
        SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // A server that closes TCP without close_notify has ended the stream, as with a plain socket.
        SSL_CTX_set_options(made, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Each read takes what the socket holds, not one record's header and then its body.
        SSL_CTX_set_read_ahead(made, 1);
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(made, MyRemoteCertificateValidationCallback, nullptr);
        return made;
    }();
    return context;
}

} // namespace

// The socket and the TLS session over it. The descriptor stays open until the client is destroyed,
// after the reader thread has ended, so no thread ever polls a closed or reused descriptor.
struct NetworkClient::Session {
    SocketBioState socket;
    PinCheck pin;
    SSL* ssl = nullptr;
    bool failed = false; // a fatal TLS error happened; OpenSSL forbids SSL_shutdown afterwards

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session() {
        if (ssl) {
            SSL_free(ssl); // frees the BIO too
        }
        if (socket.fd >= 0) {
            ::close(socket.fd);
        }
    }

    // The reason of the last failed TLS call on this thread.
    std::string ErrorText(int sslError) {
        auto text = OpenSslErrorText("");
        if (!text.empty()) {
            return text;
        }
        if (sslError == SSL_ERROR_SYSCALL && socket.lastErrno != 0) {
            return ErrnoText(socket.lastErrno);
        }
        return "TLS error " + std::to_string(sslError);
    }
};

NetworkClient::ConnectError::ConnectError(ConnectStep step, const std::string& message)
    : std::runtime_error("NetworkClient: " + std::string(StepName(step)) + " failed: " + message),
      step_(step) {}

NetworkClient::Options NetworkClient::Options::FromConfiguration(const Configuration& configuration,
                                                                 Log& log) {
    Options options;
    options.host = configuration.GetString(Configuration::ServerHost);
    options.port = configuration.GetInt(Configuration::ServerPort, options.port);
    options.thumbprint = configuration.GetString(Configuration::ServerThumbprint);
    // GetSeconds keeps the values within an hour, so the milliseconds fit with room to spare.
    const auto millis = [&](std::string_view key, std::chrono::milliseconds fallback) {
        const double seconds = configuration.GetSeconds(key, fallback.count() / 1000.0, log);
        return std::chrono::milliseconds(std::llround(seconds * 1000.0));
    };
    options.connectTimeout = millis(Configuration::ServerConnectTimeoutSeconds, options.connectTimeout);
    options.writeTimeout = millis(Configuration::ServerWriteTimeoutSeconds, options.writeTimeout);
    return options;
}

NetworkClient::NetworkClient(Options options, Log& log)
    : options_(std::move(options)), log_(log), session_(std::make_unique<Session>()) {
    const auto deadline = Clock::now() + options_.connectTimeout;
    const std::string where = options_.host + ":" + std::to_string(options_.port);
    const auto timeLimit = [&](std::string_view during) {
        return ConnectError(ConnectStep::TimeLimit, "no connection to " + where + " within " +
                                                        std::to_string(options_.connectTimeout.count()) +
                                                        " ms (" + std::string(during) + ")");
    };
    const auto abandoned = [&] {
        return ConnectError(ConnectStep::TimeLimit, "the attempt to connect to " + where + " was abandoned");
    };

    // Resolve.
    addrinfo hints{}; // family zero: IPv4 and IPv6 alike
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(options_.port);
    if (const int result = ::getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &addresses);
        result != 0) {
        throw ConnectError(ConnectStep::Resolve,
                           "cannot resolve " + options_.host + ": " + gai_strerror(result));
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addressList(addresses, ::freeaddrinfo);
    if (Clock::now() >= deadline) {
        throw timeLimit("while resolving");
    }

    // Connect: the first address that accepts wins.
    std::string connectFailure = "no address";
    int& fd = session_->socket.fd;
    for (const addrinfo* address = addresses; address && fd < 0; address = address->ai_next) {
        const int candidate = ::socket(
            address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (candidate < 0) {
            connectFailure = ErrnoText(errno);
            continue;
        }
        int error = 0;
        if (::connect(candidate, address->ai_addr, address->ai_addrlen) < 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const int events = PollUntil(candidate, POLLOUT, deadline, options_.abandonFd);
                if (events == 0 || events == Abandoned) {
                    ::close(candidate);
                    throw events == 0 ? timeLimit("while connecting") : abandoned();
                }
                socklen_t length = sizeof error;
                if (events < 0 || ::getsockopt(candidate, SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
                    error = errno;
                }
            }
        }
        if (error != 0) {
            connectFailure = ErrnoText(error);
            ::close(candidate);
            continue;
        }
        fd = candidate;
    }
    if (fd < 0) {
        throw ConnectError(ConnectStep::Connect, "cannot connect to " + where + ": " + connectFailure);
    }
    const int noDelay = 1; // lines are small and answered; do not hold them back
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    // TLS handshake with the pinned certificate check.
    ERR_clear_error();
    SSL_CTX* context = SharedContext();
    if (!context) {
        throw ConnectError(ConnectStep::Handshake, OpenSslErrorText("cannot create the TLS context"));
    }
    session_->pin.expectedThumbprint = options_.thumbprint;
    SSL* ssl = session_->ssl = SSL_new(context);
    BIO* bio = ssl ? NewSocketBio(session_->socket) : nullptr;
    if (!bio) {
        throw ConnectError(ConnectStep::Handshake, OpenSslErrorText("cannot create the TLS session"));
    }
    SSL_set_bio(ssl, bio, bio);
    SSL_set_app_data(ssl, &session_->pin);
    if (!IsAddressLiteral(options_.host)) {
        SSL_set_tlsext_host_name(ssl, options_.host.c_str()); // server name indication takes names only
    }
    SSL_set_connect_state(ssl);
    for (;;) {
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl);
        if (result == 1) {
            break;
        }
        const int error = SSL_get_error(ssl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            const int events =
                PollUntil(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, options_.abandonFd);
            if (events == 0) {
                throw timeLimit("during the TLS handshake");
            }
            if (events == Abandoned) {
                throw abandoned();
            }
            continue;
        }
        if (session_->pin.mismatch) {
            ERR_clear_error();
            throw ConnectError(ConnectStep::CertificatePin,
                               "the certificate of " + where + " does not have the configured thumbprint");
        }
        throw ConnectError(ConnectStep::Handshake, "with " + where + ": " + session_->ErrorText(error));
    }

    log_.Write("NetworkClient: connected to " + where + " with " + SSL_get_version(ssl));
    // Named so that a profiler or debugger tells them from the game's other threads.
    writer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "net-writer");
        WriteQueuedLines();
    });
    thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "net-reader");
        ListenForMessages();
    });
}

NetworkClient::~NetworkClient() {
    // Closed outright, even while the writer still writes what Disconnect left queued: the owner
    // must not wait for the network.
    IntentionalDisconnecting = true;
    {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    if (thread.joinable()) {
        thread.join();
    }
    if (writer_.joinable()) {
        writer_.join();
    }
}

void NetworkClient::SendMessage(std::string_view message) {
    if (message.find_first_of("\r\n") != std::string_view::npos) {
        // The line would carry further protocol lines; its text stays out of the log (it may hold a
        // session string).
        log_.Write("NetworkClient: refused to send a line holding CR or LF (" +
                   std::to_string(message.size()) + " bytes)");
        return;
    }
    std::unique_lock send(sendMutex_);
    if (sendClosed_) {
        send.unlock();
        log_.Write("NetworkClient: connection closed, line dropped");
        return;
    }
    if (sendQueue_.size() + message.size() + 1 > options_.sendQueueBytes) {
        sendClosed_ = true;
        sendQueue_.clear();
        send.unlock();
        std::lock_guard lock(mutex_);
        if (!closed_) {
            FailWriteLocked("send queue full: the server took too little of " +
                            std::to_string(options_.sendQueueBytes) + " bytes");
        }
        return;
    }
    sendQueue_.append(message).push_back('\n');
    sendReady_.notify_one();
}

void NetworkClient::WriteQueuedLines() {
    // The byte-order mark goes ahead of the first line, in the same write.
    std::string payload(ByteOrderMark);
    for (;;) {
        std::unique_lock send(sendMutex_);
        writerBusy_ = false;
        sendReady_.wait(send, [this] { return stopWriter_ || closing_ || !sendQueue_.empty(); });
        if (stopWriter_) {
            return;
        }
        if (sendQueue_.empty()) {
            // Disconnect was asked for and everything queued is written.
            send.unlock();
            std::lock_guard lock(mutex_);
            CloseLocked();
            return;
        }
        // Everything queued goes out in one write; the queue's buffer is kept for the next lines.
        payload.append(sendQueue_);
        sendQueue_.clear();
        writerBusy_ = true;
        send.unlock();

        std::unique_lock lock(mutex_);
        if (closed_ || !WriteLocked(lock, payload)) {
            return;
        }
        payload.clear();
    }
}

bool NetworkClient::WriteLocked(std::unique_lock<std::mutex>& lock, std::string_view payload) {
    writing_ = true;
    struct WriteEnd {
        bool& writing;
        ~WriteEnd() { writing = false; }
    } writeEnd{writing_};

    SSL* ssl = session_->ssl;
    auto deadline = Clock::now() + options_.writeTimeout;
    std::size_t offset = 0;
    while (offset < payload.size()) {
        ERR_clear_error();
        std::size_t written = 0;
        const int result = SSL_write_ex(ssl, payload.data() + offset, payload.size() - offset, &written);
        if (result == 1) {
            offset += written;
            // The limit bounds a wait for room, not a long payload that a slow link takes steadily.
            deadline = Clock::now() + options_.writeTimeout;
            continue;
        }
        const int error = SSL_get_error(ssl, result);
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) {
            session_->failed = true;
            FailWriteLocked("write failed: " + session_->ErrorText(error));
            return false;
        }
        // Let the reader use the session while the socket has no room.
        lock.unlock();
        bool roomInTime = true;
        if (error == SSL_ERROR_WANT_WRITE) {
            roomInTime = PollUntil(session_->socket.fd, POLLOUT, deadline) != 0;
        } else {
            PollUntil(session_->socket.fd, POLLIN,
                      std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
            roomInTime = Clock::now() < deadline;
        }
        lock.lock();
        if (closed_) {
            return false;
        }
        if (!roomInTime) {
            FailWriteLocked("write timed out: the server took no data for " +
                            std::to_string(options_.writeTimeout.count()) + " ms");
            return false;
        }
    }
    return true;
}

void NetworkClient::FailWriteLocked(const std::string& reason) {
    // Part of a TLS record may be on the wire: the session cannot go on. Closing the socket wakes
    // the reader, which reports the loss.
    log_.Write("NetworkClient: " + reason);
    writeFailure_ = reason;
    session_->failed = true;
    CloseLocked();
}

void NetworkClient::Sever() {
    std::lock_guard lock(mutex_);
    ::shutdown(session_->socket.fd, SHUT_RDWR);
}

int NetworkClient::LocalPort() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(session_->socket.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return 0;
}

void NetworkClient::Disconnect() {
    IntentionalDisconnecting = true;
    std::lock_guard lock(mutex_);
    {
        std::lock_guard send(sendMutex_);
        if (!sendQueue_.empty() || writerBusy_) {
            // Lines sent just before (a cancel, a give-up) still go out: the writer closes once
            // they are written, or at its time limit. Later lines are dropped.
            sendClosed_ = true;
            closing_ = true;
            sendReady_.notify_one();
            return;
        }
    }
    CloseLocked();
}

void NetworkClient::CloseLocked() {
    if (closed_) {
        return;
    }
    closed_ = true;
    {
        std::lock_guard send(sendMutex_);
        sendClosed_ = true;
        stopWriter_ = true;
        sendQueue_.clear();
    }
    sendReady_.notify_all();
    if (!writing_ && !session_->failed) {
        // One attempt at close_notify; the socket is shut down right after, whatever it returns.
        ERR_clear_error();
        SSL_shutdown(session_->ssl);
        ERR_clear_error();
    }
    // Ends the connection and wakes a reader or writer waiting in poll(); the descriptor itself is
    // closed only by the destructor.
    ::shutdown(session_->socket.fd, SHUT_RDWR);
}

NetworkClient::SocketState NetworkClient::TestSocket() const {
    // A readability test that does not wait: poll() counts in milliseconds, so the one microsecond
    // of a socket poll becomes zero, which gives the same answer for a socket at rest.
    pollfd entry{session_->socket.fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) {
        return errno == EINTR ? SocketState::Readable : SocketState::Lost;
    }
    if (ready == 0) {
        return SocketState::Idle;
    }
    if (entry.revents & (POLLERR | POLLNVAL)) {
        return SocketState::Lost;
    }
    if (entry.revents & POLLIN) {
        int available = 0;
        if (::ioctl(session_->socket.fd, FIONREAD, &available) < 0) {
            return SocketState::Lost;
        }
        return available > 0 ? SocketState::Readable : SocketState::Lost;
    }
    return (entry.revents & POLLHUP) == 0 ? SocketState::Readable : SocketState::Lost;
}

void NetworkClient::HandleServerMessage(std::string_view line) {
    lineRecord_.View(line);
    lineRaiser_.Raise(*this, lineRecord_);
}

void NetworkClient::RaiseDisconnect(std::string_view message) {
    if (IntentionalDisconnecting) {
        return;
    }
    log_.Write("NetworkClient: connection lost: " + std::string(message));
    lost_ = true;
    const NetworkEventArgsDisconnect args{std::string(message)};
    OnDisconnect.Raise(*this, args);
}

void NetworkClient::RaiseConnectionLost() {
    std::string writeFailure;
    {
        std::lock_guard lock(mutex_);
        writeFailure.swap(writeFailure_);
    }
    if (!writeFailure.empty()) {
        RaiseDisconnect(writeFailure);
    }
    RaiseDisconnect(ConnectionLostMessage);
}

void NetworkClient::ListenForMessages() {
    try {
        LineSplitter splitter;
        bool endOfStream = false;
        std::optional<std::string> readError;
        // The connection test runs once before each line is read, as a blocking line read would: a
        // wait for the rest of a line goes straight back to reading when the socket wakes it.
        bool testBeforeRead = true;
        int lastWait = 0;               // what the last read that stopped short waited for (POLLIN, POLLOUT)
        bool sessionHoldsBytes = false; // the session read more than the last read took
        for (;;) {
            if (IntentionalDisconnecting) {
                return;
            }
            if (const auto line = splitter.Next()) {
                HandleServerMessage(*line);
                testBeforeRead = true;
                continue;
            }
            if (splitter.Overflowed()) {
                RaiseDisconnect("line longer than " + std::to_string(splitter.MaxLineLength()) +
                                " bytes without a terminator");
                break;
            }
            if (readError) {
                RaiseDisconnect(*readError);
                break;
            }
            if (endOfStream) {
                if (const auto rest = splitter.Finish()) {
                    HandleServerMessage(*rest);
                }
                RaiseDisconnect(StreamEndedMessage);
                break;
            }
            // Bytes the session already holds (read ahead) are read first, as a blocking line
            // read would: the socket's state does not matter to them.
            if (testBeforeRead && !sessionHoldsBytes) {
                const auto state = TestSocket();
                if (state == SocketState::Lost) {
                    break;
                }
                testBeforeRead = false;
                if (state == SocketState::Idle && lastWait == POLLIN) {
                    // The session wanted bytes and the socket has none: a read could only fail
                    // with EAGAIN, so wait first. This is most wake-ups of a busy stream.
                    PollForever(session_->socket.fd, POLLIN);
                    continue;
                }
            }

            // Read what the session has, under the lock, until it needs more from the socket,
            // straight into the splitter's buffer.
            const auto received = splitter.Space(ReadBatch);
            std::size_t filled = 0;
            int waitFor = 0;
            {
                std::lock_guard lock(mutex_);
                if (closed_) {
                    break;
                }
                SSL* ssl = session_->ssl;
                while (filled + ReadChunk <= received.size()) {
                    ERR_clear_error();
                    std::size_t count = 0;
                    const int result = SSL_read_ex(ssl, received.data() + filled, ReadChunk, &count);
                    if (result == 1) {
                        filled += count;
                        continue;
                    }
                    const int error = SSL_get_error(ssl, result);
                    if (error == SSL_ERROR_WANT_READ) {
                        waitFor = POLLIN;
                    } else if (error == SSL_ERROR_WANT_WRITE) {
                        waitFor = POLLIN | POLLOUT;
                    } else if (error == SSL_ERROR_ZERO_RETURN) {
                        endOfStream = true;
                    } else {
                        readError = session_->ErrorText(error);
                        session_->failed = true;
                    }
                    break;
                }
                sessionHoldsBytes = SSL_has_pending(ssl) == 1;
            }
            splitter.Commit(filled);
            lastWait = waitFor;
            if (waitFor != 0 && filled == 0) {
                PollForever(session_->socket.fd, static_cast<short>(waitFor));
            }
        }
        RaiseConnectionLost();
    } catch (const std::exception& error) {
        log_.Write(std::string("NetworkClient: reader stopped: ") + error.what());
        RaiseConnectionLost();
    } catch (...) {
        log_.Write("NetworkClient: reader stopped by an unknown failure");
        RaiseConnectionLost();
    }
    std::lock_guard lock(mutex_);
    bool writerCloses = false;
    {
        std::lock_guard send(sendMutex_);
        writerCloses = closing_; // the writer closes once it has written what is queued
    }
    if (!writerCloses) {
        CloseLocked();
    }
}

} // namespace bf
