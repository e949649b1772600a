/*
 * Accepts connections and runs them on one loop thread, while handlers run on the worker pool.
 * Admit puts a connection into connections_, which holds it until Ended; Serve takes a request to
 * a worker and posts the reply back. While the loop runs, connections_, idle_ and tls_ are touched
 * only on its thread, which is why Stop and ReloadCertificate post their work there. Stop drains
 * in order: connections, workers, then the loop.
 */
#include "server/http/HttpServer.h"

#include "server/transport/Listener.h"
#include "server/transport/ServerTls.h"

#include <openssl/ssl.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace bfs {

// Later members read options_, as the parameter has been moved from. The work guard keeps
// loop_.run() from returning while there is nothing to do.
HttpServer::HttpServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)),
      tls_(ServerTls::NewContext(options_.certificateFile, options_.privateKeyFile)),
      work_(asio::make_work_guard(loop_)), acceptor_(loop_), workers_(options_.workers),
      maxConnections_(options_.maxConnections) {
    if (tls_ == nullptr) {
        throw std::runtime_error("the certificate or key could not be used");
    }
}

HttpServer::~HttpServer() {
    Stop();
    SSL_CTX_free(tls_);
}

void HttpServer::Log(std::string_view line) const {
    if (options_.log) {
        options_.log(line);
    }
}

bool HttpServer::Start() {
    if (Listen(acceptor_, options_.host, options_.port)) {
        return false;
    }
    // Read back from the socket, because with port 0 the system has chosen it.
    port_ = acceptor_.local_endpoint().port();
    Accept();
    thread_ = std::thread([this] { loop_.run(); });
    return true;
}

void HttpServer::Accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        // Closing the acceptor completes the pending accept with an error; without this check
        // Accept would be called again on the closed acceptor.
        if (stopping_) {
            return;
        }
        if (!error) {
            Admit(std::move(socket));
        } else if (error == asio::error::no_descriptors) {
            Log("cannot accept a connection: no file descriptors left");
        }
        Accept();
    });
}

void HttpServer::Admit(tcp::socket socket) {
    if (connections_.size() >= maxConnections_) {
        if (idle_.empty()) {
            Log("connection refused: " + std::to_string(connections_.size()) + " open, none idle");
            return; // the socket closes as it goes out of scope
        }
        // Close takes the connection off idle_ at once but leaves it in connections_ until Ended
        // runs. At a limit of 100 the map may therefore briefly hold 101 entries, one with its
        // socket closed.
        idle_.front()->Close("closed for a new connection (idle the longest)");
    }
    const auto id = nextId_++;
    auto connection = std::make_shared<HttpConnection>(
        std::move(socket), tls_, id, static_cast<HttpConnection::Owner&>(*this), options_.limits,
        options_.trustedProxies.Empty() ? nullptr : &options_.trustedProxies);
    connections_.emplace(id, connection);
    connectionCount_ = connections_.size();
    connection->Start();
}

// Several workers may call handler_ at the same time. The captured pointer keeps the connection
// alive even if it closes meanwhile; Reply then finds another phase and drops the answer.
void HttpServer::Serve(const std::shared_ptr<HttpConnection>& connection, HttpRequest request) {
    workers_.Post([this, connection, request = std::move(request)] {
        HttpReply reply = handler_(request);
        asio::post(loop_,
                   [connection, reply = std::move(reply)]() mutable { connection->Reply(std::move(reply)); });
    });
}

// A repeated call keeps the place in the list: a connection listed by Start is not moved back when
// its handshake ends. The stored iterator stays valid while others come and go.
void HttpServer::Idle(HttpConnection& connection, bool idle) {
    if (connection.listedIdle == idle) {
        return;
    }
    if (idle) {
        connection.idlePlace = idle_.insert(idle_.end(), &connection);
    } else {
        idle_.erase(connection.idlePlace);
    }
    connection.listedIdle = idle;
}

void HttpServer::Ended(HttpConnection& connection, std::string_view why) {
    (void)why;
    connections_.erase(connection.GetId());
    connectionCount_ = connections_.size();
    NoteQuiet();
}

HttpReply HttpServer::Refusal(int status) {
    if (options_.refusal) {
        return options_.refusal(status);
    }
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    return reply;
}

bool HttpServer::ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile) {
    ssl_ctx_st* fresh = ServerTls::NewContext(certificateFile, privateKeyFile);
    if (fresh == nullptr) {
        return false;
    }
    // Swapped on the loop, where connections are made; open connections keep the context they
    // started with (OpenSSL counts its users).
    std::promise<void> swapped;
    asio::post(loop_, [this, fresh, &swapped] {
        SSL_CTX_free(tls_);
        tls_ = fresh;
        swapped.set_value();
    });
    // Needs the loop running and a caller on another thread, or the wait would not end. It also
    // keeps swapped alive for the lambda.
    swapped.get_future().wait();
    return true;
}

void HttpServer::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    std::promise<void> quiet;
    auto quietFuture = quiet.get_future();
    asio::post(loop_, [this, &quiet] {
        stopping_ = true;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        quiet_ = &quiet;
        auto open = connections_;
        for (auto& [id, connection] : open) {
            connection->CloseAfterReply();
        }
        // With no connection open, no Ended call would follow to release the wait below.
        NoteQuiet();
    });
    const bool quieted = quietFuture.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    asio::post(loop_, [this] {
        quiet_ = nullptr;
        auto open = connections_;
        for (auto& [id, connection] : open) {
            connection->Close("the service stops");
        }
    });
    // Replies of handlers still running are posted to the loop before it ends.
    workers_.Stop();
    work_.reset();
    // Posted rather than called directly, so that work queued earlier runs first.
    asio::post(loop_, [this] { loop_.stop(); });
    thread_.join();
    if (!quieted) {
        Log("stopped with requests still under way");
    }
    // The loop thread has been joined, so this thread may drop connections whose Ended did not
    // run.
    connections_.clear();
    idle_.clear();
}

void HttpServer::NoteQuiet() {
    if (quiet_ != nullptr && connections_.empty()) {
        // A promise takes one value and throws on a second, so the pointer is cleared.
        quiet_->set_value();
        quiet_ = nullptr;
    }
}

} // namespace bfs
