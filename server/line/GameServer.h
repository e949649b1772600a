#pragma once

#include "server/game/GameClock.h"
#include "server/game/GameCoordinator.h"
#include "server/line/Asio.h"
#include "server/line/LineConnection.h"
#include "server/proxy/TrustedProxies.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bfs {

// The game server on the network: accepts TLS connections on one event loop, hands their lines to
// a GameCoordinator and writes its answers, and runs the coordinator's time limits from a short
// periodic timer that reads the game clock (so a test that steps the clock drives every limit).
class GameServer : private LineConnection::Hooks, private GameCoordinator::Transport {
public:
    struct Options {
        std::string bindAddress = "0.0.0.0";
        int port = 8085;             // 0: a port of the system's choosing
        std::string certificateFile; // PEM: the certificate (and its chain)
        std::string privateKeyFile;  // PEM
        LineConnection::Limits limits;
        GameCoordinator::Options rules;
        // How often the coordinator's time limits are looked at.
        std::chrono::milliseconds tickInterval{50};
        // Connections beyond this are refused at once (the process has a limit on open files).
        std::size_t maxConnections = 18000;
        // When the process runs out of descriptors, accepting waits this long before it tries
        // again (the waiting connection stays in the backlog, so trying at once would spin).
        std::chrono::milliseconds acceptPause{100};
        // Peers whose connections may start with a PROXY header naming the client.
        TrustedProxies trustedProxies;
    };

    // Binds the port and starts accepting on the given loop; nothing runs until the loop does.
    // Throws std::runtime_error when the certificate or the port cannot be used.
    GameServer(asio::io_context& loop, Options options, PlayerStore& store, const GameClock& clock,
               std::function<void(std::string_view)> log);
    ~GameServer();

    // The port it listens on.
    int Port() const { return port_; }
    // The most connections it holds at once.
    std::size_t MaxConnections() const { return options_.maxConnections; }
    // The rules, for the bots and for tests; use on the loop's thread only.
    GameCoordinator& Coordinator() { return coordinator_; }
    // The most open connections from now on; on the loop's thread.
    void SetMaxConnections(std::size_t count) { options_.maxConnections = count; }
    // New connections are served with the certificate and key read from these files from now on;
    // false (and the old one kept) when they cannot be used. On the loop's thread.
    bool ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile);

    // Stops accepting and closes every connection; on the loop's thread.
    void Stop();

private:
    void Accept();
    // Whether an accept failure means the process has no descriptor left; then accepting pauses.
    bool PauseAccepting(const boost::system::error_code& error);
    void Tick();

    // LineConnection::Hooks
    void Opened(LineConnection::Id id) override;
    void Line(LineConnection::Id id, std::string_view line) override;
    void Ended(LineConnection::Id id, std::string_view why) override;
    // GameCoordinator::Transport
    void Send(GameCoordinator::ConnectionId connection, std::string_view line) override;
    void Close(GameCoordinator::ConnectionId connection) override;

    asio::io_context& loop_;
    Options options_;
    const GameClock& clock_;
    std::function<void(std::string_view)> log_;
    asio::ssl::context tls_;
    tcp::acceptor acceptor_;
    asio::steady_timer ticker_;
    asio::steady_timer acceptPause_;
    bool pausedLogged_ = false; // one log line per run of failed accepts
    GameCoordinator coordinator_;
    int port_ = 0;
    LineConnection::Id nextId_ = 1;
    bool stopped_ = false;
    std::unordered_map<LineConnection::Id, std::shared_ptr<LineConnection>> connections_;
};

} // namespace bfs
