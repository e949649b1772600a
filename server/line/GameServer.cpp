#include "server/line/GameServer.h"

#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace bfs {

namespace {

asio::ssl::context MakeTlsContext(const GameServer::Options& options) {
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    // An idle connection gives its read and write buffers back to OpenSSL's pool: most of the
    // time a game connection waits, and the buffers are most of its memory.
    SSL_CTX_set_mode(context.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    // A write may take part of the output and be retried from a buffer that grew meanwhile.
    SSL_CTX_set_mode(context.native_handle(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // No session tickets: clients open one connection per search and never resume.
    SSL_CTX_set_num_tickets(context.native_handle(), 0);
    boost::system::error_code error;
    context.use_certificate_chain_file(options.certificateFile, error);
    if (!error) {
        context.use_private_key_file(options.privateKeyFile, asio::ssl::context::pem, error);
    }
    if (error) {
        throw std::runtime_error("game server certificate: " + error.message());
    }
    return context;
}

// The coordinator's store answers come back to this loop, with the game time when they run there.
GameCoordinator::Options AnsweredOn(GameCoordinator::Options rules, asio::io_context& loop,
                                    const GameClock& clock) {
    if (!rules.post) {
        rules.post = [&loop, &clock](std::function<void(GameTime)> answer) {
            asio::post(loop, [&clock, answer = std::move(answer)] { answer(clock.Now()); });
        };
    }
    return rules;
}

} // namespace

GameServer::GameServer(asio::io_context& loop, Options options, PlayerStore& store, const GameClock& clock,
                       std::function<void(std::string_view)> log)
    : loop_(loop), options_(std::move(options)), clock_(clock), log_(std::move(log)),
      tls_(MakeTlsContext(options_)), acceptor_(loop), ticker_(loop), acceptPause_(loop),
      coordinator_(AnsweredOn(options_.rules, loop, clock), store, *this, log_) {
    boost::system::error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address(options_.bindAddress, error),
                                 static_cast<unsigned short>(options_.port));
    if (!error) {
        acceptor_.open(endpoint.protocol(), error);
    }
    if (!error) {
        acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        acceptor_.bind(endpoint, error);
    }
    if (!error) {
        acceptor_.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        throw std::runtime_error("game server port " + std::to_string(options_.port) + ": " +
                                 error.message());
    }
    port_ = acceptor_.local_endpoint().port();
    Accept();
    Tick();
}

GameServer::~GameServer() = default;

void GameServer::Accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (stopped_) {
            return;
        }
        if (PauseAccepting(error)) {
            return;
        }
        if (!error) {
            pausedLogged_ = false;
            if (connections_.size() >= options_.maxConnections) {
                log_("connection refused: " + std::to_string(connections_.size()) + " open already");
            } else {
                const auto id = nextId_++;
                auto connection = std::make_shared<LineConnection>(
                    std::move(socket), tls_.native_handle(), id, static_cast<LineConnection::Hooks&>(*this),
                    options_.limits, options_.trustedProxies.Empty() ? nullptr : &options_.trustedProxies);
                connections_.emplace(id, connection);
                connection->Start();
            }
        }
        Accept();
    });
}

bool GameServer::PauseAccepting(const boost::system::error_code& error) {
    // Read as the system's number: nothing here may need a descriptor (or memory) of its own.
    const int code = error.category() == boost::system::system_category() ? error.value() : 0;
    if (code != EMFILE && code != ENFILE && code != ENOBUFS && code != ENOMEM) {
        return false;
    }
    if (!pausedLogged_) {
        pausedLogged_ = true;
        log_(std::string("accepting paused: ") + std::strerror(code) + " (" +
             std::to_string(connections_.size()) + " connections open)");
    }
    acceptPause_.expires_after(options_.acceptPause);
    acceptPause_.async_wait([this](const boost::system::error_code& waited) {
        if (!waited && !stopped_) {
            Accept();
        }
    });
    return true;
}

void GameServer::Tick() {
    if (stopped_) {
        return;
    }
    coordinator_.Advance(clock_.Now());
    ticker_.expires_after(options_.tickInterval);
    ticker_.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            Tick();
        }
    });
}

bool GameServer::ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile) {
    Options files = options_;
    files.certificateFile = certificateFile;
    files.privateKeyFile = privateKeyFile;
    try {
        // Connections already open keep the context they started with (OpenSSL counts its users).
        tls_ = MakeTlsContext(files);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

void GameServer::Stop() {
    stopped_ = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    ticker_.cancel();
    acceptPause_.cancel();
    auto open = connections_;
    for (auto& [id, connection] : open) {
        connection->Close();
    }
}

void GameServer::Opened(LineConnection::Id id) {
    if (const auto found = connections_.find(id); found != connections_.end()) {
        log_("connection " + std::to_string(id) + " from " + found->second->RemoteAddress());
    }
    coordinator_.Opened(id, clock_.Now());
}

void GameServer::Line(LineConnection::Id id, std::string_view line) {
    coordinator_.Received(id, line, clock_.Now());
}

void GameServer::Ended(LineConnection::Id id, std::string_view why) {
    if (connections_.erase(id) != 0) {
        coordinator_.Closed(id, clock_.Now());
        log_("connection " + std::to_string(id) + " ended: " + std::string(why));
    }
}

void GameServer::Send(GameCoordinator::ConnectionId connection, std::string_view line) {
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        found->second->Send(line);
    }
}

void GameServer::Close(GameCoordinator::ConnectionId connection) {
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        found->second->Close();
    }
}

} // namespace bfs
