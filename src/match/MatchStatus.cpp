#include "match/MatchStatus.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"

namespace bf {
namespace {

// The number of turns left as a word, as the warning spells it.
const char* CountWord(int count) {
    switch (count) {
    case 1:
        return "one";
    case 2:
        return "two";
    default:
        return "no";
    }
}

} // namespace

void MatchStatus::ShowPlacement() {
    missedTurns_ = 0;
    SetHeadline(PlacementHelp);
    SetMarks(false, false);
    ShowWarning();
}

void MatchStatus::ShowWaitingForOpponent() {
    SetHeadline("Waiting for " + opponentName_ + " to place the fleet...");
}

void MatchStatus::ShowTurn(bool mine) {
    SetHeadline(mine ? std::string("Your turn") : opponentName_ + "'s turn");
    SetMarks(mine, !mine);
}

void MatchStatus::OnMissedTurn() {
    ++missedTurns_;
    ShowWarning();
}

void MatchStatus::OnOwnShot() {
    missedTurns_ = 0;
    ShowWarning();
}

void MatchStatus::Clear() {
    SetHeadline("");
    SetMarks(false, false);
    missedTurns_ = 0;
    ShowWarning();
}

void MatchStatus::SetHeadline(const std::string& text) {
    if (Headline != nullptr) {
        Headline->SetText(text);
    }
}

void MatchStatus::SetMarks(bool mine, bool theirs) {
    SetShown(MyTurnMark, mine);
    SetShown(OpponentTurnMark, theirs);
}

void MatchStatus::ShowWarning() {
    if (Warning == nullptr) {
        return;
    }
    const int left = MissedTurnLimit - missedTurns_;
    const bool warn = missedTurns_ > 0 && left > 0;
    Warning->Object().SetActive(warn);
    if (warn) {
        Warning->SetText(std::string("You missed a turn: ") + CountWord(left) +
                         " more and the match is lost");
    }
}

} // namespace bf
