#pragma once

#include "server/game/GameCoordinator.h"
#include "server/line/Asio.h"
#include "server/line/LineConnection.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace bfs {

class GameServer;

// One loop thread of the game server: accepts from the shared listening socket while it has room
// for another handshake, owns its connections (handshake, lines, writes) and its coordinator with
// the matches played on it, and takes a player with its connection to another loop when the
// player is to play or sign in there. Everything of a loop runs on its thread; other threads reach
// it only by posting to its io_context.
class GameLoop : private LineConnection::Hooks,
                 private GameCoordinator::Transport,
                 private GameCoordinator::Neighbours {
public:
    using Traveller = GameCoordinator::Traveller;
    // What the receiving loop does with a player whose connection is now served there.
    using Arrival = std::function<void(GameLoop& there, Traveller traveller)>;

    // With `shared`, the coordinator pairs and signs in through the server's PairingDesk.
    GameLoop(GameServer& server, int index, asio::io_context& io, PlayerStore& store, bool shared);
    ~GameLoop() override;

    // Starts accepting on its own handle of the listening socket, and the ticks.
    void Start(int listeningSocket);
    // Stops accepting and closes every connection; on its thread.
    void Stop();

    int Index() const { return index_; }
    asio::io_context& Io() { return io_; }
    GameCoordinator& Coordinator() { return coordinator_; }
    // The open connections' ids; on its thread.
    std::vector<LineConnection::Id> ConnectionIds() const;

    // Takes the player and its connection to loop `to`, where `then` runs once the connection is
    // served there; when the connection is already ending it stays here (its end cleans up) and
    // `failed` runs instead. On this loop's thread.
    void MoveAway(Traveller traveller, int to, Arrival then, const std::function<void()>& failed);

private:
    void Arrive(LineConnection::Parcel parcel, Traveller traveller, const Arrival& then);
    void Accept();
    void Admit(tcp::socket socket);
    // Whether an accept failure means the process has no descriptor left; then accepting pauses.
    bool PauseAccepting(const boost::system::error_code& error);
    // A handshake ended (either way): room for the next connection.
    void HandshakeOver(LineConnection::Id id);
    void Tick();

    // LineConnection::Hooks
    void Opened(LineConnection::Id id) override;
    void Line(LineConnection::Id id, std::string_view line) override;
    void Ended(LineConnection::Id id, std::string_view why) override;
    // GameCoordinator::Transport
    void Send(GameCoordinator::ConnectionId connection, std::string_view line) override;
    void Close(GameCoordinator::ConnectionId connection) override;
    void Post(std::function<void()> work) override;
    // GameCoordinator::Neighbours
    void Queue(GameCoordinator::ConnectionId connection, int points, bool isBot, GameTime since,
               const MatchQueue::Ties& ties) override;
    bool Unqueue(GameCoordinator::ConnectionId connection) override;
    std::size_t Queued() override;
    std::vector<MatchQueue::Pair> TakePairs(GameTime now) override;
    int BotsWanted(GameTime now) override;
    void BotSummoned(GameTime now) override;
    bool Keep(std::int64_t account) override;
    bool KeptElsewhere(std::int64_t account) override;
    void LetGo(std::int64_t account) override;
    void SendToKeeper(Traveller traveller, std::int64_t account, std::string authLine) override;

    GameServer& server_;
    int index_;
    asio::io_context& io_;
    GameCoordinator coordinator_;
    tcp::acceptor acceptor_;
    asio::steady_timer ticker_;
    asio::steady_timer acceptPause_;
    bool pausedLogged_ = false;  // one log line per run of failed accepts
    bool acceptWaiting_ = false; // every handshake slot is taken: accept when one frees
    bool stopped_ = false;
    std::unordered_set<LineConnection::Id> handshaking_;
    std::unordered_map<LineConnection::Id, std::shared_ptr<LineConnection>> connections_;
};

} // namespace bfs
