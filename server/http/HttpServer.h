#pragma once

#include "server/http/HttpConnection.h"
#include "server/http/HttpLimits.h"
#include "server/http/HttpMessage.h"
#include "server/http/WorkerPool.h"
#include "server/line/Asio.h"

#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bfs {

// An HTTPS server on one event loop thread: accepts connections (the listen backlog at the
// system's maximum), runs each under the deadlines of HttpLimits, and hands every whole request to
// the handler on a pool of worker threads, so that slow work (a password hash, the store) never
// holds the loop and a connection never holds a thread. At most `maxConnections` are open: a new
// one closes the connection that has waited longest without a request, or is refused when every
// connection is busy.
class HttpServer : private HttpConnection::Owner {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    struct Options {
        std::string host = "127.0.0.1";
        int port = 0; // 0: a port of the system's choosing
        std::string certificateFile;
        std::string privateKeyFile;
        HttpLimits limits;
        std::size_t maxConnections = 10000;
        int workers = 16;
        // Peers whose connections may start with a PROXY header naming the client.
        TrustedProxies trustedProxies;
        // Answers a request the server refuses before any handler (400 unreadable, 413 too large).
        std::function<HttpReply(int status)> refusal;
        std::function<void(std::string_view)> log;
    };

    // Loads the certificate; throws std::runtime_error when it or the key cannot be used.
    HttpServer(Options options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the loop; false when the address cannot be bound.
    bool Start();
    // Stops accepting, lets requests under way be answered (for up to two seconds), closes every
    // connection and joins the threads.
    void Stop();
    // Serves connections accepted from now on with this certificate; false (and the old one kept)
    // when it cannot be used.
    bool ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile);

    // The most open connections from now on (safe from any thread).
    void SetMaxConnections(std::size_t count) { maxConnections_ = count; }

    int Port() const { return port_; }
    // Open connections at this moment (read on the loop; approximate elsewhere).
    std::size_t Connections() const { return connectionCount_; }

private:
    void Accept();
    void Admit(tcp::socket socket);
    void Log(std::string_view line) const;
    // While stopping: tells Stop once no connection is left.
    void NoteQuiet();

    // HttpConnection::Owner
    void Serve(const std::shared_ptr<HttpConnection>& connection, HttpRequest request) override;
    void Idle(HttpConnection& connection, bool idle) override;
    void Ended(HttpConnection& connection, std::string_view why) override;
    HttpReply Refusal(int status) override;

    Options options_;
    Handler handler_;
    ssl_ctx_st* tls_ = nullptr;
    asio::io_context loop_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    tcp::acceptor acceptor_;
    WorkerPool workers_;
    std::thread thread_;
    std::unordered_map<HttpConnection::Id, std::shared_ptr<HttpConnection>> connections_;
    // Connections waiting for a request, the longest waiting first.
    std::list<HttpConnection*> idle_;
    std::atomic<std::size_t> connectionCount_{0};
    std::atomic<std::size_t> maxConnections_;
    HttpConnection::Id nextId_ = 1;
    bool stopping_ = false;
    std::promise<void>* quiet_ = nullptr;
    int port_ = 0;
};

} // namespace bfs
