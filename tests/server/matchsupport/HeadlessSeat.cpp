/*
 * Drives the client's session manager without a screen, in an engine and scene of its own, and
 * turns what the manager reports into a log of text events. The constructor wires the scene up,
 * Search connects and queues for a match, and the manager's callbacks then append one event each
 * to events_. WaitFor steps the engine and reads that log through the waited_ cursor, while Has
 * looks at the log as it stands. The callbacks for turns, shots and resumed matches also keep
 * myTurn up to date.
 */
#include "server/matchsupport/HeadlessSeat.h"

#include "account/Services.h"
#include "common/MatchResumeCodec.h"
#include "common/ShotResultCodec.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Configuration.h"
#include "support/StepUntil.h"

#include <algorithm>
#include <sstream>

namespace bfs::test {

namespace {

// `kind` becomes the start of the event, so WaitFor and Has can tell the two sides' shots apart by
// prefix.
std::string Shot(const char* kind, bool hit, int x, int y, bool reveal, int type, int revealX, int revealY,
                 bool horizontal) {
    // The event repeats the line's fields as the server wrote them.
    return std::string(kind) + " " +
           bf::ShotResultCodec::Encode({hit, x, y, reveal, type, revealX, revealY, horizontal});
}

} // namespace

// Only prepares the seat: connecting is left to Search. The manager gets plain pointers to this
// object as its three receivers, so the seat has to stay at its address while the manager can
// still call it.
HeadlessSeat::HeadlessSeat(int port, const std::string& thumbprint, const std::string& email,
                           const std::string& session, const std::string& version) {
    auto& config = engine.platform.configuration;
    config.Set(bf::Configuration::ServerHost, "127.0.0.1");
    config.Set(bf::Configuration::ServerPort, std::to_string(port));
    config.Set(bf::Configuration::ServerThumbprint, thumbprint);
    config.Set(bf::Configuration::Version, version);
    auto& object = engine.scene.CreateObject("Session");
    services = &object.AddComponent<bf::Services>();
    services->email = email;
    services->sessionString = session;
    manager = &object.AddComponent<bf::MultiplayerGameManager>();
    manager->services = services;
    manager->loggedIncontroller = this;
    manager->gamePlayController = this;
    manager->chat = this;
    engine.Step();
}

HeadlessSeat::~HeadlessSeat() = default;

void HeadlessSeat::Search() {
    manager->Connect();
    manager->FindMatch();
}

// Returns the next event with this prefix, or an empty string if none came before the stepping
// gave up. Events passed over on the way are consumed: after "placed" and "starts mine", waiting
// for "starts" first means a later wait for "placed" won't find the old one.
std::string HeadlessSeat::WaitFor(std::string_view prefix) {
    std::string found;
    bf::test::StepUntil(
        engine,
        [&] {
            for (; waited_ < events_.size(); ++waited_) {
                if (events_[waited_].starts_with(prefix)) {
                    // Stepping past the match keeps a second wait for the same prefix from
                    // returning this event again.
                    found = events_[waited_++];
                    return true;
                }
            }
            return false;
        },
        5);
    return found;
}

// Searches the whole log, including what WaitFor has already consumed, and neither steps the
// engine nor moves the cursor.
bool HeadlessSeat::Has(std::string_view prefix) const {
    for (const auto& event : events_) {
        if (event.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// Needs a "placed" event with its fields: substr throws on a shorter string, such as the empty one
// from a failed WaitFor.
std::vector<std::pair<int, int>> HeadlessSeat::FleetCells(const std::string& placedEvent) {
    std::istringstream in(placedEvent.substr(std::string("placed ").size()));
    std::vector<std::pair<int, int>> cells;
    int size = 0, x = 0, y = 0;
    std::string horizontal;
    while (in >> size >> x >> y >> horizontal) {
        for (int i = 0; i < size; ++i) {
            // A horizontal ship grows along x, any other along y: "placed 2 0 0 True 3 4 1 False"
            // gives (0,0), (1,0), then (4,1), (4,2), (4,3).
            cells.emplace_back(horizontal == "True" ? x + i : x, horizontal == "True" ? y : y + i);
        }
    }
    return cells;
}

void HeadlessSeat::onMatchFound(const std::vector<std::string>& arguments) {
    std::string event = "found";
    for (const auto& field : arguments) {
        event += " " + field;
    }
    events_.push_back(event);
}

void HeadlessSeat::onUpgradeNeeded(const std::string& url) {
    events_.push_back("upgrade " + url);
}

void HeadlessSeat::onSessionExpired() {
    events_.push_back("expired");
}

void HeadlessSeat::onShipsPlaced(const std::vector<std::string>& arguments) {
    std::string event = "placed";
    for (const auto& field : arguments) {
        event += " " + field;
    }
    events_.push_back(event);
}

void HeadlessSeat::StartShooting(bool youFirst) {
    myTurn = youFirst;
    events_.push_back(youFirst ? "starts mine" : "starts theirs");
}

void HeadlessSeat::onMyShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                                  int revealShipX, int revealShipY, bool isHorizontal) {
    // The turn passes after each shot, whether it hit or not.
    myTurn = false;
    events_.push_back(Shot("shot mine", hitAnything, posX, posY, revealShip, revealShipType, revealShipX,
                           revealShipY, isHorizontal));
}

void HeadlessSeat::opponentShotResult(bool hitAnything, int posX, int posY, bool revealShip,
                                      int revealShipType, int revealShipX, int revealShipY,
                                      bool isHorizontal) {
    myTurn = true;
    events_.push_back(Shot("shot theirs", hitAnything, posX, posY, revealShip, revealShipType, revealShipX,
                           revealShipY, isHorizontal));
}

void HeadlessSeat::onGameResult(bool youWin, int myOldPoints, int myNewPoints, int opponentOldPoints,
                                int opponentNewPoints) {
    // Own points come before the opponent's, old before new, as in "result won 1000 1010 1200
    // 1190".
    events_.push_back(std::string("result ") + (youWin ? "won " : "lost ") + std::to_string(myOldPoints) +
                      " " + std::to_string(myNewPoints) + " " + std::to_string(opponentOldPoints) + " " +
                      std::to_string(opponentNewPoints));
}

void HeadlessSeat::onDisconnect(const std::string& error) {
    events_.push_back("disconnect " + error);
}

void HeadlessSeat::onMatchResumed(const bf::MatchResumeState& state) {
    // "resumed mine 5": the player is on turn, with the number of its own shots so far.
    myTurn = state.phase == bf::MatchResumeState::Phase::Shooting && state.myTurn;
    const auto mine =
        std::count_if(state.shots.begin(), state.shots.end(), [](const auto& shot) { return shot.mine; });
    // "theirs" also covers a match resumed outside the shooting phase, since myTurn is false
    // there.
    events_.push_back(std::string("resumed ") + (myTurn ? "mine " : "theirs ") + std::to_string(mine));
}

void HeadlessSeat::onNewMessage(const std::string& message) {
    events_.push_back("chat " + message);
}

} // namespace bfs::test
