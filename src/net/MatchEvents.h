#pragma once

#include "common/MatchResumeCodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace bf {

// What the session manager hands the match controller from the game server, on the main thread,
// with the fields of the server's lines already read as numbers and booleans.
class MatchEvents {
public:
    virtual ~MatchEvents() = default;

    // "SHIPS_PLACED": the 16 fields as received.
    virtual void onShipsPlaced(const std::vector<std::string>& arguments) = 0;
    // "SHOOTING_STARTS": whether the user shoots first.
    virtual void StartShooting(bool youFirst) = 0;
    // "MY_SHOT_RESULT": the result of the user's shot at the opponent's board.
    virtual void onMyShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                                int revealShipX, int revealShipY, bool isHorizontal) = 0;
    // "OPPONENT_SHOT_RESULT": the result of the opponent's shot at the user's board.
    virtual void opponentShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                                    int revealShipX, int revealShipY, bool isHorizontal) = 0;
    // "GAME_RESULT".
    virtual void onGameResult(bool youWin, int myOldPoints, int myNewPoints, int opponentOldPoints,
                              int opponentNewPoints) = 0;
    // A disconnect notice with its message.
    virtual void onDisconnect(const std::string& error) = 0;

    // The connection was lost mid-match and the session manager is reconnecting; called every
    // frame with the whole seconds left.
    virtual void onReconnecting(int /*secondsLeft*/) {}
    // The match taken back after a lost connection (or found held after a restart), in full.
    virtual void onMatchResumed(const MatchResumeState& /*state*/) {}
    // "OPPONENT_AWAY": the opponent's connection is gone; its seat is held this many seconds.
    virtual void onOpponentAway(int /*seconds*/) {}
    // "OPPONENT_BACK".
    virtual void onOpponentBack() {}
    // The sixth field of "GAME_RESULT", when the server sent one, just before onGameResult: how the
    // match ended.
    virtual void onMatchEndReason(std::string_view /*word*/) {}
    // "RING": the opponent rang.
    virtual void onRing() {}
    // "MATCH_FOUND" after this connection's result (a challenge accepted on the result screen): the
    // result screen gives way to the new match, the connection staying open.
    virtual void onNewMatchAfterResult() {}
};

} // namespace bf
