#pragma once

#include <string>
#include <vector>

namespace bf {

// One finished match of the signed-in player as the account service lists it, told from the
// player's side.
struct MatchHistoryItem {
    int id = 0;
    // The opponent's user name; empty when the opponent's account is gone.
    std::string opponent;
    int opponentAvatar = 0;
    // "won", "lost" or "none".
    std::string outcome;
    // How it ended: "sunk", "give_up", "disconnect", "timeouts" (or a word a later service adds).
    std::string ending;
    int pointsBefore = 0;
    int pointsAfter = 0;
    // When it ended, UTC: "2027-01-02T07:12:05Z".
    std::string date;
    // Shots fired by both players.
    int shots = 0;
};

// One shot of a replayed match.
struct ReplayShot {
    bool mine = false; // fired by the signed-in player
    int x = 0;
    int y = 0;
    bool hit = false;
    bool sunk = false;
    bool automatic = false; // fired by the server when the turn's time ran out
    int ms = 0;             // since the match started
};

// The whole of one of the player's matches: both fleets in line form and every shot in order.
struct MatchReplayData {
    MatchHistoryItem summary;
    std::string myFleet;
    std::string opponentFleet;
    std::vector<ReplayShot> shots;
};

} // namespace bf
