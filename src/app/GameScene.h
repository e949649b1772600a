#pragma once

#include "app/AvatarSelectionBuilder.h"
#include "app/ChatPanelBuilder.h"
#include "app/FriendsScreenBuilder.h"
#include "app/LeaderboardScreenBuilder.h"
#include "app/LobbyScreensBuilder.h"
#include "app/LoginScreensBuilder.h"
#include "app/MatchHistoryScreenBuilder.h"
#include "app/MatchReplayScreenBuilder.h"
#include "app/MatchScreenBuilder.h"
#include "app/SceneShell.h"
#include "app/SettingsScreensBuilder.h"
#include "app/SinglePlayerScreenBuilder.h"
#include "app/StartScreenBuilder.h"
#include "platform/GameObject.h"

#include <optional>

namespace bf {

class BackKey;
class GenericButton;
class KeyboardFocus;
class MenuKey;
class MultiplayerGameManager;
class NavigationHeader;
class NavigationMain;
class Scene;
class Services;
class SinglePlayerGame;
class SoundManager;

// Builds the client's scene on its shell: the account-service client, the sound manager with its
// effects and music, the game-server session, and every screen's section with its objects and
// components wired together, as the program runs it. The start section shows first. Tests build the same
// scene on the headless platform and touch it as a player would.
class GameScene : public SceneShell {
public:
    // Builds everything under the scene's root; the first frame creates and starts it.
    explicit GameScene(Scene& scene);
    ~GameScene();

    // The account-service client and its request runner.
    GameObject& Account;
    Services& AccountService;
    // The sound manager (the object is named "SoundManager") with the match music below it.
    GameObject& Sound;
    SoundManager& SoundManagerComponent;
    // The game-server session.
    GameObject& Session;
    MultiplayerGameManager& Multiplayer;
    // Keyboard-only use of every screen: a focus ring moved by Tab and the arrows, Enter presses.
    KeyboardFocus& Keyboard;
    // Escape presses the shown screen's way back (on the keyboard's object).
    BackKey& Escape;
    // The menu key (a game controller's Start) opens the shown screen's menu, else takes its way back.
    MenuKey& Menu;

    // What each screen's builder made, built in the constructor.
    std::optional<LobbyScreensBuilder::Objects> Lobby;
    std::optional<MatchScreenBuilder::Objects> Match;
    std::optional<ChatPanelBuilder::Objects> Chat;
    std::optional<SinglePlayerScreenBuilder::Objects> SinglePlayerScreen;
    std::optional<AvatarSelectionBuilder::Objects> AvatarSelection;
    std::optional<LoginScreensBuilder::Objects> Login;
    std::optional<SettingsScreensBuilder::Objects> Settings;
    std::optional<LeaderboardScreenBuilder::Objects> Leaderboard;
    std::optional<StartScreenBuilder::Objects> Start;
    std::optional<MatchHistoryScreenBuilder::Objects> History;
    std::optional<MatchReplayScreenBuilder::Objects> Replay;
    std::optional<FriendsScreenBuilder::Objects> Friends;
    GenericButton* FriendsButton = nullptr;
    // The lobby's way to the history screen.
    GenericButton* HistoryButton = nullptr;
    // Single-player against the computer: the server it runs as a child process, on an object
    // that stays active (named "SinglePlayer").
    SinglePlayerGame* SinglePlayer = nullptr;

private:
    GameObject& BuildAccount();
    GameObject& BuildSound();
    void BuildScreens();
    void WireScreens();
    void ListWaysBack();
    void ListMenus();
    void BuildSocialScreens();
    void AddSocialWaysBack();
};

} // namespace bf
