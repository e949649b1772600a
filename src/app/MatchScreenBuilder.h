#pragma once

#include "app/ChatPanelBuilder.h"
#include "app/MatchBoardBuilder.h"
#include "platform/Math.h"

namespace bf {

class AlertButton;
class BasicProgressbar;
class ChatButton;
class GameFinish;
class GameObject;
class GamePlayAvatar;
class GamePlayController;
class GenericButton;
class GiveUpButton;
class LoggedIncontroller;
class MatchStatus;
class MenuButton;
class MultiplayerGameManager;
class MusicButton;
class Services;
class ShakeEffect;
class TextDisplay;
class TimerIndicator;

// Builds the match screen with placeholder art, in world units for a portrait screen 15.36 units
// wide with the camera centred on the origin: the boards, the two player panels, the turn timer's
// bar, the grid blocker, the placement and match buttons with their boxes, the result screen and the
// disconnect message, all wired to one GamePlayController. The chat panel is built separately into
// the empty "ChatHolder" and joined with AttachChat.
class MatchScreenBuilder {
public:
    // Draw orders above the boards (which use 0 to 12), bottom to top.
    static constexpr int PanelOrder = 20;
    static constexpr int TimerOrder = 20;
    static constexpr int BlockerOrder = 30;
    static constexpr int ButtonOrder = 40;
    static constexpr int ResultOrder = 200;
    static constexpr int BoxOrder = 250;
    static constexpr int DisconnectOrder = 300;

    // Where the chat panel stands: over the player panels and the mini board, between the row of
    // match buttons and the turn timer's bar, so that the whole shooting grid stays free to shoot
    // while it is open (an incoming line opens it in the middle of a turn).
    static constexpr Vector3 ChatPosition{0, 8.45f, 0};

    // What the match screen works with that lives elsewhere in the scene.
    struct Links {
        MultiplayerGameManager* multiplayerGameManager = nullptr;
        Services* services = nullptr;
        LoggedIncontroller* loggedIncontroller = nullptr;
        // The lobby's section, where the match screen returns to.
        GameObject* loggedInScreen = nullptr;
    };

    // One player's panel.
    struct Panel {
        GameObject& object;
        GamePlayAvatar& avatar;
        TextDisplay& name;
        TextDisplay& energy;
        // The mark shown beside the portrait while this player shoots.
        GameObject& turnMark;
        // Shakes the portrait when this player rings.
        ShakeEffect& ringShake;
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        // The match screen's section, hidden until the match opens.
        GameObject& section;
        GamePlayController& controller;
        MatchBoardBuilder::Objects board;
        Panel myPanel;
        Panel opponentPanel;
        TimerIndicator& timer;
        BasicProgressbar& timerBar;
        TextDisplay& timerLabel;
        // The status line under the board and the missed-turn warning.
        MatchStatus& status;
        TextDisplay& statusLine;
        TextDisplay& missedTurnWarning;
        GameObject& gridBlocker;
        GenericButton& readyButton;
        GenericButton& shuffleButton;
        // The match buttons, each with its component on the button's own object.
        GenericButton& menuButton;
        MenuButton& menu;
        GameObject& menuBox;
        GenericButton& menuOkButton;
        GenericButton& musicButton;
        MusicButton& music;
        GenericButton& chatButton;
        ChatButton& chatToggle;
        GameObject& chatUnreadMark;
        GenericButton& alertButton;
        AlertButton& alert;
        ShakeEffect& bellShake;
        GenericButton& giveUpButton;
        GiveUpButton& giveUp;
        GameObject& giveUpBox;
        GenericButton& giveUpConfirmButton;
        GenericButton& giveUpCancelButton;
        // The result screen and its two ways out.
        GameFinish& endGameScreen;
        GameObject& victoryTitle;
        GameObject& defeatTitle;
        TextDisplay& resultPoints;
        TextDisplay& resultEnding;
        TextDisplay& resultPointsChange;
        // The result's card, and what replaces it while the player looks at the final boards.
        GameObject& resultCard;
        GameObject& boardsView;
        GenericButton& seeBoardsButton;
        GenericButton& backToResultButton;
        GenericButton& playAgainButton;
        GenericButton& backButton;
        // The disconnect message and its OK.
        GameObject& messageDisconnected;
        GenericButton& disconnectedOkButton;
        // The empty parent of the chat panel.
        GameObject& chatHolder;
        // The shade over the match while the connection is taken back, and its give-up button,
        // which opens the give-up confirmation above the shade.
        GameObject& reconnectingPopup;
        GenericButton& reconnectingGiveUpButton;
    };

    // Builds the match screen's section, hidden, under the parent, and makes the controller the
    // session manager's receiver of match events.
    static Objects Build(GameObject& parent, const Links& links);

    // Joins a chat panel built into the chat holder: the controller resets it, the chat button opens
    // and closes it, and it sends and receives through the session manager.
    static void AttachChat(Objects& screen, ChatPanelBuilder::Objects& chat, MultiplayerGameManager* manager);
};

} // namespace bf
