/*
 * Shows the state of a match through a headline, two turn marks and a warning. The warning depends
 * only on the count of missed turns, so each method that changes the count calls ShowWarning
 * afterwards. The opponent's name has to be set before the lines that contain it are shown, since
 * they are filled in once and not refreshed.
 */
#include "match/MatchStatus.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"
#include "ui/Palette.h"
#include "ui/TypeScale.h"

namespace bf {
namespace {

// The warning for the number of turns left, the count spelt as a word.
const char* MissedTurnText(int left) {
    // ShowWarning passes only counts above zero and below the limit, so with a limit of 3 just 1
    // and 2 arrive here; a higher limit needs more cases.
    switch (left) {
    case 1:
        return Tr("You missed a turn: one more and the match is lost");
    case 2:
        return Tr("You missed a turn: two more and the match is lost");
    default:
        return Tr("You missed a turn: no more and the match is lost");
    }
}

} // namespace

void MatchStatus::ShowPlacement() {
    missedTurns_ = 0;
    SetHeadline(Tr(PlacementHelp), TypeScale::Small, Palette::Text);
    SetMarks(false, false);
    ShowWarning();
}

void MatchStatus::ShowWaitingForOpponent() {
    SetHeadline(Fill(Tr("Waiting for {name} to place the fleet..."), {{"name", opponentName_}}),
                TypeScale::Body, Palette::Text);
}

void MatchStatus::ShowTurn(bool mine) {
    // The user's own turn stands out in the accent colour, the colour of what can be pressed.
    SetHeadline(mine ? std::string(Tr("Your turn")) : Fill(Tr("{name}'s turn"), {{"name", opponentName_}}),
                TypeScale::Large, mine ? Palette::Accent : Palette::Text);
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
    // Replaces the local count instead of adding to it.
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
    // With a limit of 3, one missed turn leaves 2 and two leave 1, and both warn; at none or at
    // three the warning is hidden.
    const bool warn = missedTurns_ > 0 && left > 0;
    Warning->Object().SetActive(warn);
    if (warn) {
        Warning->SetText(MissedTurnText(left));
    }
}

} // namespace bf
