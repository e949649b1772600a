#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Translation.h"

#include <string>

namespace bf {

class GameObject;
class TextDisplay;

// The line under the board that tells the player what the match waits for: how to lay the fleet,
// that the opponent is still laying theirs, and then whose turn it is, with the shooter's portrait
// marked. Below it a warning counts the turns the player let run out, since the server takes the
// match from a player whose time runs out three turns in a row.
class MatchStatus : public Component {
public:
    // Turns in a row that may run out before the match is lost.
    static constexpr int MissedTurnLimit = 3;
    // What the line says while the player lays the fleet.
    static constexpr const char* PlacementHelp = N_("Drag a ship to move it; double-click or R to turn it");

    // The status line; set up by the scene.
    TextDisplay* Headline = nullptr;
    // The missed-turn warning, hidden while there is nothing to warn about; set up by the scene.
    TextDisplay* Warning = nullptr;
    // The marks beside the player's and the opponent's portraits, shown for the one who shoots.
    GameObject* MyTurnMark = nullptr;
    GameObject* OpponentTurnMark = nullptr;

    // The opponent's name, as the lines name them.
    void SetOpponentName(std::string name) { opponentName_ = std::move(name); }

    // Placement: the help line, no marks, no warning.
    void ShowPlacement();
    // The player's fleet is sent; the opponent's may still be on its way.
    void ShowWaitingForOpponent();
    // Shooting: whose turn it is, on the line and on the portraits.
    void ShowTurn(bool mine);
    // A turn of the player's ran out and the server shot instead; the warning says how many more
    // may run out. The player's own shot ends the run.
    void OnMissedTurn();
    void OnOwnShot();
    // The player's turns that ran out in a row.
    int MissedTurns() const { return missedTurns_; }
    // A match taken back after a lost connection: the server's count of the turns that ran out.
    void SetMissedTurns(int count);
    // The match is over: the line, the marks and the warning go.
    void Clear();

private:
    void SetHeadline(const std::string& text, float size, Colour colour);
    void SetMarks(bool mine, bool theirs);
    void ShowWarning();

    std::string opponentName_;
    int missedTurns_ = 0;
};

} // namespace bf
