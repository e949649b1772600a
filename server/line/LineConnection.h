#pragma once

#include "common/LineSplitter.h"
#include "server/line/Asio.h"
#include "server/proxy/ProxyPrologue.h"
#include "server/proxy/TrustedProxies.h"
#include "socket/SocketBio.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;     // OpenSSL's SSL
struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bfs {

// One client's TLS connection: runs the handshake within a time limit, cuts what arrives into
// lines of bounded length, and writes queued lines as the socket takes them (all waiting lines go
// out together). OpenSSL works straight on the non-blocking socket and Asio only says when the
// socket is ready, so an idle connection holds little more than OpenSSL's session (its buffers go
// back to the pool while idle). Every callback keeps the connection alive; the owner learns of each
// line and of the end through its hooks, all on the event loop's thread. An open connection can be
// handed over to another loop (thread) whole.
class LineConnection : public std::enable_shared_from_this<LineConnection> {
public:
    using Id = std::uint64_t;

    // What the owner is told.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        // The handshake succeeded.
        virtual void Opened(Id id) = 0;
        // A complete line arrived (without terminator; a byte-order mark at the start is dropped).
        virtual void Line(Id id, std::string_view line) = 0;
        // The connection is gone; called once, also when the handshake never completed.
        virtual void Ended(Id id, std::string_view why) = 0;
    };

    struct Limits {
        std::size_t maxLineBytes = 4096;
        // Output waiting for a slow reader beyond this closes the connection.
        std::size_t maxPendingBytes = 256 * 1024;
        std::chrono::milliseconds handshakeTimeout{5000};
        // How long a closing connection waits for the peer's end before it lets go.
        std::chrono::milliseconds lingerTimeout{2000};
    };

    // An open connection on its way from one loop thread to another, with everything it holds: the
    // socket, the TLS session, the part of a line read and the lines not yet written.
    class Parcel {
    public:
        Parcel(Parcel&& other) noexcept;
        Parcel& operator=(Parcel&&) = delete;
        ~Parcel();
        Id GetId() const { return id_; }

    private:
        friend class LineConnection;
        Parcel(LineConnection& from, tcp protocol, int fd);
        tcp protocol_;
        int fd_;
        ssl_st* ssl_;
        Id id_;
        Limits limits_;
        std::string remoteAddress_;
        bf::LineSplitter splitter_;
        std::string pending_;
        std::size_t written_;
    };

    // `proxies`, when given, are the peers whose connections may start with a PROXY header.
    LineConnection(tcp::socket socket, ssl_ctx_st* context, Id id, Hooks& hooks, Limits limits,
                   const TrustedProxies* proxies = nullptr);
    // A connection taken over from another loop (see Handover), served from now on by `loop`; call
    // Resume on that loop's thread.
    LineConnection(Parcel parcel, asio::io_context& loop, Hooks& hooks);
    ~LineConnection();

    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    // Starts the handshake, then reading.
    void Start();
    // Queues one line; LF is added.
    void Send(std::string_view line);
    // Ends the connection once the queued lines are written; nothing more is read or handed on.
    void Close();
    // Takes an open connection off this loop: it stops waiting on its socket and tells its hooks
    // nothing more (not even Ended), and the parcel goes on where it stopped on another loop.
    // Nothing for a connection that is not open or is closing. On this loop's thread.
    std::optional<Parcel> Handover();
    // Goes on reading and writing after a move; on the new loop's thread.
    void Resume();

    Id GetId() const { return id_; }
    // The client's address (the one a trusted proxy named), known once Opened is told.
    const std::string& RemoteAddress() const { return remoteAddress_; }

private:
    enum class Wait { Read, Write };

    void Prologue();
    void Handshake();
    void Receive();
    void HandBufferedLines();
    void Flush();
    void Linger();
    void Drain();
    void WaitFor(Wait wait, void (LineConnection::*step)());
    // Runs the step again from the loop, after whatever else is ready.
    void ContinueLater(void (LineConnection::*step)());
    // What to do after an OpenSSL call returned `result`: true when it only has to wait.
    bool Retry(int result, void (LineConnection::*step)(), std::string_view what);
    void Finish(std::string_view why);

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::chrono::steady_clock::time_point lingerDeadline_{};
    // Sends without SIGPIPE; outlives the TLS session that owns the BIO over it.
    bf::SocketBioState socketState_;
    ssl_st* ssl_ = nullptr;
    Id id_;
    Hooks& hooks_;
    Limits limits_;
    std::string remoteAddress_;
    const TrustedProxies* proxies_;
    std::unique_ptr<ProxyPrologue> prologue_;
    bf::LineSplitter splitter_;
    std::string pending_; // bytes waiting to be written; the first `written_` are gone
    std::size_t written_ = 0;
    bool waitingToRead_ = false;
    bool waitingToWrite_ = false;
    bool open_ = false; // the handshake succeeded
    bool closing_ = false;
    bool lingering_ = false;
    bool finished_ = false;
    bool moveFailed_ = false; // a connection taken over whose socket could not be opened here
};

} // namespace bfs
