#pragma once

#include "net/NetworkClient.h"
#include "support/TestCertificate.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct ssl_ctx_st; // OpenSSL's SSL_CTX
struct ssl_st;     // OpenSSL's SSL

namespace bf {

// A TLS server on 127.0.0.1 for tests. It listens on a port of the system's choosing, accepts
// connections in the background and hands each one to the test, which sends bytes, reads what the
// client sent and closes in several ways. Its certificate (P-256, self-signed, made once per process)
// is exposed with its SHA-1 thumbprint. Every wait takes a time limit.
class TlsTestServer {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration DefaultTimeout{5000};

    // The certificate every server of this process presents.
    using Certificate = test::TestCertificate;
    static const Certificate& TestCertificate() { return test::TestCertificate::Shared(); }

    class Connection;

    // Starts listening and accepting.
    TlsTestServer();
    // Stops accepting and ends the connections not yet handed out.
    ~TlsTestServer();

    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    int Port() const { return port_; }
    const std::string& Thumbprint() const { return TestCertificate().thumbprint; }

    // Options for a NetworkClient that connects here and accepts this certificate.
    NetworkClient::Options ClientOptions() const;

    // The next accepted connection, in the order of arrival; nullptr when none came in time.
    std::shared_ptr<Connection> NextConnection(Duration timeout = DefaultTimeout);

private:
    void AcceptLoop();

    int listener_ = -1;
    int wake_ = -1; // eventfd that ends the accept loop
    int port_ = 0;
    ssl_ctx_st* context_ = nullptr;
    std::mutex mutex_;
    std::condition_variable accepted_;
    std::deque<std::shared_ptr<Connection>> waiting_;
    std::thread acceptor_;
};

// One accepted connection. Its own thread runs the handshake and then owns the TLS session: it reads
// everything the client sends and carries out the queued sends and closes in order.
class TlsTestServer::Connection {
public:
    Connection(ssl_ctx_st* context, int fd);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the handshake succeeded; waits until it has ended either way.
    bool WaitForHandshake(Duration timeout = DefaultTimeout);

    // Queues bytes to send through TLS.
    void Send(std::string bytes);
    // Queues one line with LF.
    void SendLine(std::string_view line) { Send(std::string(line) + "\n"); }
    // Queues bytes to put on the TCP connection directly, outside any TLS record.
    void SendRaw(std::string bytes);
    // Queues the end: close_notify, then the TCP close (FIN).
    void Close();
    // Queues the end without close_notify: only the TCP close (FIN).
    void CloseWithoutNotify();

    // Waits until everything queued so far has been carried out.
    bool WaitUntilDone(Duration timeout = DefaultTimeout);

    // Waits until at least count bytes have arrived; returns everything received so far.
    std::string WaitForBytes(std::size_t count, Duration timeout = DefaultTimeout);
    // The next received line ending in LF, without the LF; nothing when none came in time or the
    // client closed first.
    std::optional<std::string> ReadLine(Duration timeout = DefaultTimeout);
    // Waits until the client has ended its side of the connection (close_notify, FIN or an error).
    bool WaitForPeerClose(Duration timeout = DefaultTimeout);

private:
    enum class Kind { Tls, Raw, Close, CloseWithoutNotify };
    struct Command {
        Kind kind;
        std::string bytes;
    };

    void Queue(Kind kind, std::string bytes);
    void Run();
    bool Handshake();
    void Wake();

    int fd_;
    int wake_;    // eventfd: new commands or stop
    ssl_st* ssl_; // used by the connection's thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Command> commands_;
    std::size_t queued_ = 0;   // commands queued so far
    std::size_t finished_ = 0; // commands carried out so far
    std::string received_;
    std::size_t lineCursor_ = 0;
    bool handshakeEnded_ = false;
    bool handshakeSucceeded_ = false;
    bool peerClosed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace bf
