#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"

#include <string>

namespace bf {

class BasicAvatar;
class BasicRankIcon;
class GameObject;
class MultiplayerGameManager;
class TextDisplay;

// The "match found" screen: presents the opponent for three seconds, then opens the match screen.
// The component sits on the screen's own section.
class StartingMatchController : public Component {
public:
    // How long the opponent's card is shown before the match screen opens, in seconds.
    static constexpr double ObservingSeconds = 3.0;

    // The opponent's card; set up by the scene.
    BasicAvatar* EnemAvatar = nullptr;
    TextDisplay* EnemyUsername = nullptr;
    TextDisplay* EnemyPoints = nullptr;
    BasicRankIcon* EnemyRank = nullptr;
    // The match screen's section; set up by the scene.
    GameObject* GamePlaySection = nullptr;
    // Holds the opponent of the match found; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;

    // Fills the opponent's card.
    void Init(const std::string& username, int avatar, int points);

    // Waits, then navigates from this screen to the match screen.
    Routine<> Observing();

protected:
    // Fills the card from the session manager's opponent and starts Observing.
    void OnShown() override;
};

} // namespace bf
