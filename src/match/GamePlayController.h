#pragma once

#include "net/MatchEvents.h"
#include "platform/Component.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

class Chat;
class GameBoard;
class GameFinish;
class GameObject;
class GamePlayAvatar;
class LoggedIncontroller;
class MatchStatus;
class MiniBoard;
class ShakeEffect;
class MultiplayerGameManager;
class TextDisplay;
class Services;
class TimerIndicator;

// Runs one match on the match screen, from laying the fleet to the result. It shows what the game
// server reports (hits, sinkings, turns, the winner) and keeps one rule of its own: whose turn it is
// on the screen, held in the grid blocker.
class GamePlayController : public Component, public MatchEvents {
public:
    // Sound names of the match.
    static constexpr std::string_view LevelMusic = "LevelMusic";
    static constexpr std::string_view ShipBreakProgressSound = "ship_break_progress";
    static constexpr std::string_view ShotMissedSound = "shot_missed";
    static constexpr std::string_view ShipSinkSound = "ship_sink";
    static constexpr std::string_view WinGameSound = "win_game";
    static constexpr std::string_view FailGameSound = "fail_game";
    static constexpr std::string_view RingSound = "ring";
    // However many rings arrive, the ring sounds at most once in this many seconds.
    static constexpr double RingSoundGapSeconds = 2;

    // Registers the handlers the scene's buttons invoke by name: onReadyClicked, onUserShoot (with
    // the touched cell), onPlayAgain, onCancelClicked and onDisconnectedClickedOk.
    GamePlayController();

    // The user's board during placement and the shooting grid during shooting; set up by the scene.
    GameBoard* gameBoard = nullptr;
    // The session manager; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    // The placement phase's shuffle button; set up by the scene.
    GameObject* ShuffleButton = nullptr;
    // The button that confirms the placement; set up by the scene.
    GameObject* ReadyButton = nullptr;
    // The small copy of the user's fleet shown while shooting; set up by the scene.
    MiniBoard* miniBoard = nullptr;
    // The user's player panel; set up by the scene.
    GamePlayAvatar* Avatar1 = nullptr;
    // The opponent's player panel; set up by the scene.
    GamePlayAvatar* Avatar2 = nullptr;
    // The result screen; set up by the scene.
    GameFinish* EndGameScreen = nullptr;
    // The lobby's section, where the match screen returns to; set up by the scene.
    GameObject* LoggedInScreen = nullptr;
    // The lobby controller, used to search again; set up by the scene.
    LoggedIncontroller* loggedIncontroller = nullptr;
    // The user's name, avatar and points; set up by the scene.
    Services* services = nullptr;
    // The turn timer; set up by the scene.
    TimerIndicator* timerIndicator = nullptr;
    // The chat panel; set up by the scene.
    Chat* chat = nullptr;
    // The cover over the shooting grid; while it is shown the user may not shoot.
    GameObject* GridBlocker = nullptr;
    // The message shown when the connection to the game server is lost.
    GameObject* MessageDisconnected = nullptr;
    // The match's other boxes (the menu's and the give-up confirmation), hidden whenever a match
    // opens or is left, so that none is left over the next match; set up by the scene.
    std::vector<GameObject*> Boxes;
    // Whether the user's panel may speak on the user's next hit.
    bool canMyAvatarPlaySound = true;
    // Whether the opponent's panel may speak on the opponent's next hit.
    bool canOpponentAvatarPlaySound = true;
    // The match screen's section, left when the match ends; set up by the scene.
    GameObject* MatchScreen = nullptr;
    // Shown over the match while the session manager reconnects: "Reconnecting... 27".
    GameObject* ReconnectingPopup = nullptr;
    TextDisplay* ReconnectingText = nullptr;
    // Shown while the opponent's seat is held: "Waiting for <name> to reconnect... 27". It covers
    // no button, so giving up works meanwhile.
    GameObject* OpponentAwayBanner = nullptr;
    TextDisplay* OpponentAwayText = nullptr;
    // The line that says whose turn it is and warns of missed turns; set up by the scene.
    MatchStatus* matchStatus = nullptr;
    // What shakes when the opponent rings: their portrait and the bell; set up by the scene.
    ShakeEffect* OpponentRingShake = nullptr;
    ShakeEffect* BellShake = nullptr;

    // Whether it is the user's turn to shoot, as the screen shows it.
    bool IsUsersTurn() const { return usersTurn_; }
    // Whether the user gave up and the server's result is still awaited.
    bool AwaitingGivenUpResult() const { return givenUp_; }

    // Sends the fleet as laid and hides the Ready and Shuffle buttons.
    void onReadyClicked();
    // Shoots at the touched shooting-grid cell, named "<any>_<row>_<column>" from 1, unless blocked.
    void onUserShoot(GameObject* square);
    // Leaves the match for the lobby and starts a new search.
    void onPlayAgain();
    // Leaves the match for the lobby.
    void onCancelClicked();
    // Hides the disconnect message and leaves the match for the lobby.
    void onDisconnectedClickedOk();

    // Lays the fleet as the server fixed it and flies it into the mini board.
    void onShipsPlaced(const std::vector<std::string>& arguments) override;
    // Switches to the shooting grid; the user's countdown starts, or the grid is blocked.
    void StartShooting(bool youFirst) override;
    // Marks the user's shot (a tapped one, or the server's when the user's time ran out) on the
    // shooting grid, reveals a sunk ship and blocks the grid: the opponent shoots next.
    void onMyShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                        int revealShipX, int revealShipY, bool isHorizontal) override;
    // Marks the opponent's shot on the mini board; the user shoots next.
    void opponentShotResult(bool hitAnything, int posX, int posY, bool revealShip, int revealShipType,
                            int revealShipX, int revealShipY, bool isHorizontal) override;
    // Shows the result screen with the points and keeps the new points; in the lobby (after giving
    // up) only the points change, and on the way to the match screen the result waits for it.
    void onGameResult(bool youWin, int myOldPoints, int myNewPoints, int opponentOldPoints,
                      int opponentNewPoints) override;
    // Shows the disconnect message; the match stays on screen until the user confirms.
    void onDisconnect(const std::string& error) override;
    // Keeps the server's word for how the match ended, for the result that follows.
    void onMatchEndReason(std::string_view word) override;
    // The opponent rang: the portrait and the bell shake, and the ring sounds unless it just did.
    void onRing() override;
    // A challenge accepted on the result screen: the screen is reset and left for the lobby, which
    // goes on to the "match found" screen; the connection stays for the new match.
    void onNewMatchAfterResult() override;

    // Shows "Reconnecting..." with the seconds left over the match, which stays as it was.
    void onReconnecting(int secondsLeft) override;
    // Rebuilds the match from the state the server kept: the fleet on the board and the mini board,
    // every shot on the grid and the mini board with the sunk ships, the turn and its countdown. A
    // match found held while the lobby is shown (the client was restarted) opens the match screen.
    void onMatchResumed(const MatchResumeState& state) override;
    // Shows the opponent's absence with a countdown from `seconds`.
    void onOpponentAway(int seconds) override;
    void onOpponentBack() override;

    // Closes the connection and puts the boards, panels, chat, timer and buttons back for the next match.
    void ResetAndDisconnectGame();
    // After "GIVE_UP": puts the screen back for the next match but keeps the connection, on which
    // only the result is still heard; it brings the points the lobby then shows, without a result
    // screen or a sound, and closes the connection.
    void LeaveGivenUpMatch();

protected:
    // Fills the two panels, starts the placement countdown and resumes the match music.
    void OnShown() override;
    // Counts the opponent's absence down.
    void Update() override;

private:
    // The user's shot sent and not yet answered, with how many of the user's shots the screen
    // showed then: a connection lost in between may have lost it on the way.
    struct AwaitedShot {
        int x;
        int y;
        int shotsBefore;
    };

    // How the match ended: the server's word when it sent one, else what the screen saw.
    std::string EndingText(bool youWin) const;
    void HideLeftovers();
    // The two panels' names and portraits.
    void FillPanels();
    // Puts the resumed fleet and shots on the boards, without sounds.
    void ReplayShots(const MatchResumeState& state);
    // After a resume in the user's turn: sends again a shot the server never had.
    void ResendLostShot(const std::optional<AwaitedShot>& awaited, const MatchResumeState& state);
    void HideConnectionNotices();
    // While the opponent is away: when its seat is given up (Now() seconds), and the seconds shown.
    double opponentAwayUntil_ = 0;
    int opponentAwayShown_ = -1;
    // Set while resumed shots are put back: no sound plays.
    bool replaying_ = false;
    void ResetScreen();
    void NavigateToLobby();
    void PlayEffect(std::string_view soundName);
    MultiplayerGameManager& Session() const;
    Services* User() const;

    bool usersTurn_ = false;
    // Whether the user shot in this turn; a result without it is the server's shot for a turn that
    // ran out.
    bool shotSent_ = false;
    // The user's shot awaiting its result, and how many of the user's shots the screen shows.
    std::optional<AwaitedShot> awaitedShot_;
    int myShotsShown_ = 0;
    int shipsSunkByUser_ = 0;
    int shipsSunkByOpponent_ = 0;
    std::string endWord_;
    double lastRingSound_ = -RingSoundGapSeconds;
    bool givenUp_ = false;
    // A result that arrived before the match screen opened, shown when it does.
    struct PendingResult {
        bool youWin;
        int myOld;
        int myNew;
        int opponentOld;
        int opponentNew;
    };
    std::optional<PendingResult> pendingResult_;
};

} // namespace bf
