/*
 * Fills the opponent's card from the session manager when the screen is shown, then lets a timed
 * routine open the match screen. The routine starts even when no opponent is known, so a missing
 * one is logged and leaves the card unchanged but does not hold up the match.
 */
#include "match/StartingMatchController.h"

#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/NavigationMain.h"

#include <string>

namespace bf {

void StartingMatchController::OnShown() {
    if (multiplayerGameManager == nullptr || !multiplayerGameManager->Opponent) {
        GetLog().Write("Match found screen shown without an opponent");
    } else {
        const auto& opponent = *multiplayerGameManager->Opponent;
        Init(opponent.Username, opponent.Avatar, opponent.Points);
    }
    StartRoutine(Observing());
}

void StartingMatchController::Init(const std::string& username, int avatar, int points) {
    if (EnemAvatar != nullptr) {
        EnemAvatar->SetAvatar(avatar);
    }
    if (EnemyUsername != nullptr) {
        EnemyUsername->SetText(username);
    }
    if (EnemyPoints != nullptr) {
        EnemyPoints->SetText(std::to_string(points));
    }
    if (EnemyRank != nullptr) {
        EnemyRank->SetRank(points);
    }
}

Routine<> StartingMatchController::Observing() {
    co_await WaitSeconds{ObservingSeconds};
    // Checked only after the wait; without a section to open, the routine ends and this screen
    // stays up.
    if (GamePlaySection == nullptr) {
        GetLog().Write("Match found screen without a match screen to open");
        co_return;
    }
    NavigationMain::NavigateTo(*GamePlaySection, Object(), false, "");
}

} // namespace bf
