#pragma once

#include "net/ChatEvents.h"
#include "net/LobbyEvents.h"
#include "net/MatchEvents.h"
#include "net/OpponentModel.h"
#include "platform/Component.h"

#include <memory>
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
};

} // namespace bf
