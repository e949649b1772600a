#pragma once

#include "server/http/HttpLimits.h"
#include "server/http/HttpMessage.h"
#include "server/line/Asio.h"
#include "server/proxy/ProxyPrologue.h"
#include "server/proxy/TrustedProxies.h"
#include "socket/SocketBio.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;     // OpenSSL's SSL
struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bfs {

// One client's HTTPS connection: the TLS handshake, then requests read one at a time under the
// deadlines of HttpLimits, each handed whole to the owner and answered with Reply, kept alive
// between requests until the idle limit. OpenSSL works straight on the non-blocking socket (as the
// game server's connections do) and Beast only parses and serialises, so a connection holds no
// thread, and an idle one holds little more than its TLS session: the parser and the buffers exist
// only while a request is under way. From a trusted proxy, a PROXY header before TLS names the
// client. Everything runs on the event loop's thread.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    using Id = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    // What the owner is told.
    class Owner {
    public:
        virtual ~Owner() = default;
        // A whole request arrived; the owner answers it later with Reply.
        virtual void Serve(const std::shared_ptr<HttpConnection>& connection, HttpRequest request) = 0;
        // The connection waits for a request (true) or has started one (false).
        virtual void Idle(HttpConnection& connection, bool idle) = 0;
        // The connection is gone; called once.
        virtual void Ended(HttpConnection& connection, std::string_view why) = 0;
        // The reply of a request the server refuses itself (unreadable, too large).
        virtual HttpReply Refusal(int status) = 0;
    };

    // `proxies`, when given, are the peers whose connections may start with a PROXY header.
    HttpConnection(tcp::socket socket, ssl_ctx_st* context, Id id, Owner& owner, const HttpLimits& limits,
                   const TrustedProxies* proxies = nullptr);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Starts the handshake, then reading.
    void Start();
    // Answers the request last handed to Serve.
    void Reply(HttpReply reply);
    // Ends the connection at once.
    void Close(std::string_view why);
    // After the reply under way (if any), closes instead of waiting for another request.
    void CloseAfterReply();

    Id GetId() const { return id_; }
    // The client's address as the log and the back-off know it.
    const std::string& RemoteAddress() const { return remoteAddress_; }

    // The owner's place for this connection in its list of idle ones.
    std::list<HttpConnection*>::iterator idlePlace;
    bool listedIdle = false;

private:
    enum class Phase { Handshake, Idle, Head, Body, Handling, Writing, Closing, Finished };
    enum class Wait { Read, Write };

    void Prologue();
    void Handshake();
    void Receive();
    // Hands what has arrived to the parser; false when the connection ended or left reading.
    bool Parse();
    void BeginRequest();
    // Answers "Expect: 100-continue" once the head is in; false when the connection ended.
    bool Continue();
    void Respond(HttpReply reply, bool keepAlive);
    void Flush();
    void Linger();
    void Drain();
    void EnterIdle();
    void ArmDeadline(Clock::time_point deadline, std::string why);
    void WaitFor(Wait wait, void (HttpConnection::*step)());
    // What to do after an OpenSSL call returned `result`: true when it only has to wait.
    bool Retry(int result, void (HttpConnection::*step)(), std::string_view what);
    void Finish(std::string_view why);

    struct Request; // the parser of the request under way

    tcp::socket socket_;
    asio::steady_timer timer_;
    bf::SocketBioState socketState_;
    ssl_st* ssl_ = nullptr;
    Id id_;
    Owner& owner_;
    const HttpLimits& limits_;
    std::string remoteAddress_;
    const TrustedProxies* proxies_;
    std::unique_ptr<ProxyPrologue> prologue_;
    Phase phase_ = Phase::Handshake;
    std::unique_ptr<Request> request_;
    Clock::time_point requestStarted_{};
    std::string input_;  // bytes read and not yet parsed
    std::string output_; // the reply being written; the first `written_` bytes are gone
    std::size_t written_ = 0;
    bool keepAlive_ = true;
    bool closeAfterReply_ = false;
    bool waitingToRead_ = false;
    bool waitingToWrite_ = false;
    // Counts deadlines set, so that a timer that fired just before a newer deadline was set does nothing.
    std::uint64_t deadlineGeneration_ = 0;
};

} // namespace bfs
