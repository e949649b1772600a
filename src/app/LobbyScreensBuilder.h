#pragma once

#include "app/SceneKit.h"

namespace bf {

class BasicAvatar;
class BasicProgressbar;
class BasicRankIcon;
class GameObject;
class GenericButton;
class LoggedIncontroller;
class SearchIndicator;
class StartingMatchController;
class TextDisplay;
class UpdateRequired;

// Builds the lobby, its search modal and expired-session message, the "match found" screen and
// the update screen with placeholder art, in world units for a portrait screen 15.36 units wide
// with the camera centred on the origin, their buttons wired to the lobby's, the match-found
// screen's and the update screen's handlers. The scene then sets what lies outside them: the
// session manager of the lobby and of the match-found screen, the lobby's login, settings,
// leaderboard and avatar sections, and the match screen the match-found screen opens.
class LobbyScreensBuilder {
public:
    // Draw orders, bottom to top: the screens, the lobby's modal and message above its buttons,
    // the update screen above everything (the header bar draws at 100 to 102).
    static constexpr int BackgroundOrder = SceneKit::BackgroundOrder;
    static constexpr int ContentOrder = 5;
    static constexpr int ButtonOrder = 20;
    static constexpr int ModalOrder = 200;
    static constexpr int MessageOrder = 240;
    static constexpr int UpdateOrder = 300;

    // References to what was built; the scene owns all of it.
    struct Objects {
        GameObject& lobbySection;
        LoggedIncontroller& lobby;
        BasicAvatar& myAvatar;
        BasicRankIcon& myRank;
        TextDisplay& myUsername;
        TextDisplay& myRankName;
        TextDisplay& myPoints;
        BasicProgressbar& myProgressbar;
        TextDisplay& myProgressText;
        GenericButton& randomOpponentButton;
        GenericButton& leaderboardButton;
        GenericButton& settingsButton;
        GenericButton& changeProfileButton;
        GenericButton& logoutButton;
        GameObject& searchGameModal;
        GenericButton& stopSearchingButton;
        SearchIndicator& searchIndicator;
        GameObject& sessionExpiredMessage;
        GenericButton& sessionExpiredOkButton;
        GameObject& serverUnreachableMessage;
        GenericButton& serverUnreachableOkButton;
        GameObject& startingMatchSection;
        StartingMatchController& startingMatch;
        GameObject& updateSection;
        UpdateRequired& updateRequired;
        GenericButton& updateButton;
    };

    // Builds everything under the parent: the lobby shown, everything else hidden.
    static Objects Build(GameObject& parent);
};

} // namespace bf
