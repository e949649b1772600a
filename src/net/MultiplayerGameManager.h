#pragma once

#include "net/ChatEvents.h"
#include "net/LobbyEvents.h"
#include "net/MatchEvents.h"
#include "net/NetworkEventArgsBase.h"
#include "net/NetworkEventArgsDisconnect.h"
#include "net/OpponentModel.h"
#include "platform/Component.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bf {

struct Boat;
class NetworkClient;
class Services;

// The game-server session of the signed-in user: opens and authenticates the connection, turns the
// user's actions into protocol lines, and once per frame hands the lines and disconnect notices that
// the reader thread queued to the lobby, the match, the chat and the sound manager.
class MultiplayerGameManager : public Component {
public:
    MultiplayerGameManager();
    ~MultiplayerGameManager() override;

    // Source of the user's e-mail address and session string; set up by the scene.
    Services* services = nullptr;
    // Receivers of the server's lines; set up by the scene.
    LobbyEvents* loggedIncontroller = nullptr;
    MatchEvents* gamePlayController = nullptr;
    ChatEvents* chat = nullptr;
    // The opponent of the match last found.
    std::optional<OpponentModel> Opponent;

    // Connects to the configured game server (blocking until TLS stands, bounded by the connect
    // time limit; failures are thrown) and sends "AUTH".
    void Connect();
    // "FIND_MATCH".
    void FindMatch();
    // "PLACE_SHIPS" with the four ships in list order.
    void PlaceShips(const std::vector<std::shared_ptr<Boat>>& boats);
    // "CHAT " and the form-URL-encoded message.
    void SendChatMessage(const std::string& message);
    // "SHOOT x y".
    void Shoot(int x, int y);
    // "GIVE_UP".
    void GiveUp();
    // "RING".
    void Ring();
    // "CANCEL_MATCHMAKING".
    void CancelFindMatch();
    // Closes the connection; no notice follows.
    void Disconnect();

    // The current connection, or null.
    NetworkClient* Client() const;

    // What the client's two events do on the reader thread: queue a received line, or a disconnect
    // notice, for the dispatch of the next frame. Safe from any thread. A scene without a connection
    // (a benchmark, a fuzz target) feeds the dispatch through them too.
    void ClientOnOnServerCommandReceived(const NetworkEventArgsBase& line);
    void ClientOnOnDisconnect(const NetworkEventArgsDisconnect& notice);

protected:
    // Hands the waiting disconnect notices, then the waiting lines, to their receivers.
    void Update() override;
    // Closes a connection that is still open, without a notice.
    void OnDestroyed() override;

private:
    void Send(const std::string& line);
    void Handle(const NetworkEventArgsBase& line);
    void HandleChat(std::string_view argsString);
    void HandleShotResult(const NetworkEventArgsBase& line, bool mine);

    // Filled on the reader thread, emptied on the main thread; each under its own lock.
    std::mutex queueMutex_;
    std::deque<NetworkEventArgsBase> _executeOnMainThreadQueue;
    std::mutex noticeMutex_;
    std::deque<NetworkEventArgsDisconnect> _executeOnMainThreadQueue2;
    // Declared after the queues: destroyed first, so its reader thread never outlives them.
    std::unique_ptr<NetworkClient> client;
};

} // namespace bf
