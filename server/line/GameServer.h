#pragma once

#include "server/game/GameClock.h"
#include "server/game/GameCoordinator.h"
#include "server/game/PairingDesk.h"
#include "server/game/RematchTable.h"
#include "server/line/Asio.h"
#include "server/line/LineConnection.h"
#include "server/line/MemoryGiveBack.h"
#include "server/proxy/TrustedProxies.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bfs {

class GameLoop;

// The game server on the network: accepts TLS connections on one port and serves them on one or
// more loop threads (see GameLoop), each with its own connections, handshakes, coordinator and
// matches. The first loop is the one given, run by the caller; the server runs the others on
// threads of its own. With several loops the coordinators share one PairingDesk: one queue pairs
// players across loops by the same rules, the second player of a pair is taken (connection and
// all) to the first one's loop, where the match is played, and a sign-in of an account another
// loop keeps (an older connection, a held seat) is taken there. Time limits run from a short
// periodic timer on each loop that reads the game clock (so a test that steps the clock drives
// every limit).
class GameServer {
public:
    using ConnectionId = GameCoordinator::ConnectionId;

    struct Options {
        std::string bindAddress = "0.0.0.0";
        int port = 8085;             // 0: a port of the system's choosing
        std::string certificateFile; // PEM: the certificate (and its chain)
        std::string privateKeyFile;  // PEM
        LineConnection::Limits limits;
        GameCoordinator::Options rules;
        // How often the coordinators' time limits are looked at.
        std::chrono::milliseconds tickInterval{50};
        // Connections beyond this are refused at once (the process has a limit on open files).
        std::size_t maxConnections = 18000;
        // When the process runs out of descriptors, accepting waits this long before it tries
        // again (the waiting connection stays in the backlog, so trying at once would spin).
        std::chrono::milliseconds acceptPause{100};
        // Peers whose connections may start with a PROXY header naming the client.
        TrustedProxies trustedProxies;
        // Loop threads, the given loop included.
        int threads = 1;
        // Handshakes one loop runs at once: it accepts no more meanwhile, so a burst waits in the
        // listen backlog (with no time limit there) and every handshake begun finishes in its time.
        std::size_t handshakesPerLoop = 32;
        // Memory is given back to the system once this many handshakes or connection ends have
        // been followed by a quiet second (see MemoryGiveBack); 0: never.
        std::size_t giveBackAfter = 1000;
    };

    // Binds the port and starts accepting on the loops; nothing runs on the given loop until the
    // caller runs it. Throws std::runtime_error when the certificate or the port cannot be used.
    GameServer(asio::io_context& loop, Options options, PlayerStore& store, const GameClock& clock,
               std::function<void(std::string_view)> log);
    // Ends the threads of the other loops (see Finish).
    ~GameServer();

    // The port it listens on.
    int Port() const { return port_; }
    // The most connections it holds at once.
    std::size_t MaxConnections() const { return maxConnections_; }
    // The most open connections from now on; from any thread.
    void SetMaxConnections(std::size_t count) { maxConnections_ = count; }
    // The given loop's coordinator (the only one with one thread), for the bots and for tests;
    // use on that loop's thread only.
    GameCoordinator& Coordinator();
    int Threads() const { return static_cast<int>(loops_.size()); }
    // A loop's io_context (0 is the given one), for what measures the loops.
    asio::io_context& Io(int loop);
    // New connections are served with the certificate and key read from these files from now on;
    // false (and the old one kept) when they cannot be used. From any thread.
    bool ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile);

    // Runs the call with each loop's coordinator on that loop's thread, one loop after another,
    // and waits for it: from the given loop's thread or from a thread that runs no loop.
    void OnEveryLoop(const std::function<void(GameCoordinator&)>& call);
    // Totals over the loops, and Drain on each (see GameCoordinator); as OnEveryLoop.
    std::size_t MatchesRunning();
    std::size_t Connections();
    void Drain();
    // Where each open connection is served: (connection, loop); as OnEveryLoop.
    std::vector<std::pair<ConnectionId, int>> Placement();
    // Takes a connection that has not signed in yet to another loop and waits until it is served
    // there; false when it is not open or already signed in. From a thread that runs no loop.
    bool MoveUnsigned(ConnectionId connection, int loop);

    // Stops accepting and closes every connection on every loop; on the given loop's thread.
    void Stop();
    // Ends the threads of the other loops, after Stop and once the closing connections had their
    // time; from a thread that runs no loop. Nothing of the server runs afterwards but the given
    // loop, if its caller runs it again.
    void Finish();

private:
    friend class GameLoop;

    // Arranges a pair the shared queue made whose players are not both on the loop that took it.
    void Arrange(const PairingDesk::Pair& pair);
    // The context new connections start with.
    std::shared_ptr<ssl_ctx_st> TlsContext();
    void Log(std::string_view line) const;
    void LookAtMemory();

    Options options_;
    const GameClock& clock_;
    std::function<void(std::string_view)> log_;
    std::mutex tlsMutex_;
    std::shared_ptr<ssl_ctx_st> tls_;
    tcp::acceptor listener_;
    int port_ = 0;
    std::atomic<std::size_t> maxConnections_;
    std::atomic<std::size_t> openConnections_{0};
    std::atomic<ConnectionId> nextId_{1};
    std::unique_ptr<PairingDesk> desk_;       // with several loops
    std::unique_ptr<RematchTable> rematches_; // with several loops: the last opponents, for all
    std::vector<std::unique_ptr<asio::io_context>> ownLoops_;
    std::vector<std::unique_ptr<GameLoop>> loops_;
    std::vector<std::thread> threads_;
    std::unique_ptr<MemoryGiveBack> memory_;
    asio::steady_timer memoryTimer_;
};

} // namespace bfs
