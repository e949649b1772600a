#pragma once

#include "net/ChatEvents.h"
#include "net/LobbyEvents.h"
#include "net/MatchEvents.h"
#include "platform/headless/HeadlessEngine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bf {
class MultiplayerGameManager;
class Services;
} // namespace bf

namespace bfs::test {

// A player of the client's own session manager in a headless scene of its own, signed in as an
// account of the store, pointed at the game server; its receivers write down, in order, what the
// session manager hands them ("found Bo+R%C3%A9gis 4 1234", "shot mine True 3 4 ...", "chat Hi").
class HeadlessSeat : private bf::LobbyEvents, private bf::MatchEvents, private bf::ChatEvents {
public:
    HeadlessSeat(int port, const std::string& thumbprint, const std::string& email,
                 const std::string& session, const std::string& version = "2.0.1");
    ~HeadlessSeat() override;

    // Connects, sends AUTH and FIND_MATCH as the lobby's connecting routine does.
    void Search();
    // Steps the scene until an event starting with `prefix` has been recorded (or five seconds of
    // wall time passed); returns it, or "" when none came.
    std::string WaitFor(std::string_view prefix);
    // The events recorded so far.
    const std::vector<std::string>& Events() const { return events_; }
    // Whether an event starting with `prefix` has been recorded.
    bool Has(std::string_view prefix) const;
    // The cells of a fleet, from a "placed" event ("placed 2 0 0 True 3 ..."), ship by ship.
    static std::vector<std::pair<int, int>> FleetCells(const std::string& placedEvent);

    bf::HeadlessEngine engine;
    bf::Services* services = nullptr;
    bf::MultiplayerGameManager* manager = nullptr;
    // Shots whose turn it is for this seat come as "turn"; the seat keeps track of it.
    bool myTurn = false;

private:
    void onMatchFound(const std::vector<std::string>& arguments) override;
    void onUpgradeNeeded(const std::string& url) override;
    void onSessionExpired() override;
    void onShipsPlaced(const std::vector<std::string>& arguments) override;
    void StartShooting(bool youFirst) override;
    void onMyShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                        int revealShipX, int revealShipY, bool isHorizontal) override;
    void opponentShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                            int revealShipX, int revealShipY, bool isHorizontal) override;
    void onGameResult(bool youWin, int myOldPoints, int myNewPoints, int opponentOldPoints,
                      int opponentNewPoints) override;
    void onDisconnect(const std::string& error) override;
    void onMatchResumed(const bf::MatchResumeState& state) override;
    void onNewMessage(const std::string& message) override;

    std::vector<std::string> events_;
    std::size_t waited_ = 0;
};

} // namespace bfs::test
