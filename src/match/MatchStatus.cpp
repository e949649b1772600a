#include "match/MatchStatus.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "ui/Palette.h"
#include "ui/TypeScale.h"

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
    SetHeadline(PlacementHelp, TypeScale::Small, Palette::Text);
    SetMarks(false, false);
    ShowWarning();
}

void MatchStatus::ShowWaitingForOpponent() {
    SetHeadline("Waiting for " + opponentName_ + " to place the fleet...", TypeScale::Body, Palette::Text);
}

void MatchStatus::ShowTurn(bool mine) {
    // The user's own turn stands out in the accent colour, the colour of what can be pressed.
    SetHeadline(mine ? std::string("Your turn") : opponentName_ + "'s turn", TypeScale::Large,
                mine ? Palette::Accent : Palette::Text);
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

void MatchStatus::SetMissedTurns(int count) {
    missedTurns_ = count;
    ShowWarning();
}

void MatchStatus::Clear() {
    SetHeadline("", TypeScale::Body, Palette::Text);
    SetMarks(false, false);
    missedTurns_ = 0;
    ShowWarning();
}

void MatchStatus::SetHeadline(const std::string& text, float size, Colour colour) {
    if (Headline != nullptr) {
        Headline->SetText(text);
        Headline->fontSize = size;
        Headline->colour = colour;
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
