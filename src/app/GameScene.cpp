#include "app/GameScene.h"

#include "account/DB.h"
#include "account/Services.h"
#include "app/InviteLinkPaste.h"
#include "app/SceneKit.h"
#include "app/SinglePlayerGame.h"
#include "board/KeyboardPlacement.h"
#include "board/KeyboardShooting.h"
#include "match/LoggedIncontroller.h"
#include "match/StartingMatchController.h"
#include "net/MultiplayerGameManager.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/Translation.h"
#include "screens/LoginController.h"
#include "screens/MatchHistory.h"
#include "screens/MatchReplay.h"
#include "sound/AudioParamteres.h"
#include "sound/ClipSynth.h"
#include "sound/SoundManager.h"
#include "ui/Art.h"
#include "ui/AvatarSelectionController.h"
#include "ui/BackKey.h"
#include "ui/BasicAvatar.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/MenuKey.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"

namespace bf {

namespace {

// Effects played by name, each with the clip of the same name that ClipSynth makes; avatar voices are
// added per portrait.
constexpr const char* EffectNames[] = {"ring",      "found_game", "shot_missed", "ship_break_progress",
                                       "ship_sink", "win_game",   "fail_game",   "ship_snap_back"};
// Voice clips per portrait.
constexpr int VoicesPerAvatar = 4;
// The match music's volume once faded in.
constexpr float MusicVolume = 0.6f;

} // namespace

GameScene::GameScene(Scene& scene_)
    : SceneShell(scene_), Account(BuildAccount()), AccountService(*Account.GetComponent<Services>()),
      Sound(BuildSound()), SoundManagerComponent(*Sound.GetComponent<SoundManager>()),
      Session(scene.CreateObject("Session")), Multiplayer(Session.AddComponent<MultiplayerGameManager>()),
      Keyboard(scene.CreateObject("Keyboard").AddComponent<KeyboardFocus>()),
      Escape(Keyboard.Object().AddComponent<BackKey>()), Menu(Keyboard.Object().AddComponent<MenuKey>()) {
    Multiplayer.services = &AccountService;
    BuildScreens();
    BuildSocialScreens();
    WireScreens();
    ListWaysBack();
    AddSocialWaysBack();
    ListMenus();
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
GameScene::~GameScene() = default;

// The constructor dereferences the Services component of the returned object without a check, so
// it must be added here.
GameObject& GameScene::BuildAccount() {
    auto& account = scene.CreateObject("Services");
    account.AddComponent<DB>();
    account.AddComponent<Services>();
    return account;
}

GameObject& GameScene::BuildSound() {
    auto& object = scene.CreateObject("SoundManager");
    auto& sound = object.AddComponent<SoundManager>();
    sound.audioSource = &object.AddComponent<AudioSource>();
    for (const char* name : EffectNames) {
        sound.SoundEffects.push_back({name, name, 1});
    }
    for (int avatar = 1; avatar <= BasicAvatar::PortraitCount; ++avatar) {
        for (int voice = 1; voice <= VoicesPerAvatar; ++voice) {
            // Avatars and voices both count from 1, giving names such as "avatar2_sound3". The
            // loop runs to PortraitCount, so a new portrait also needs its four clips.
            const auto name = "avatar" + std::to_string(avatar) + "_sound" + std::to_string(voice);
            sound.SoundEffects.push_back({name, name, 1});
        }
    }
    // The match music waits paused until the match screen resumes it.
    auto& music = object.CreateChild("LevelMusic");
    auto& player = music.AddComponent<AudioSource>(ClipSynth::MusicClip, 0, true);
    auto& fades = music.AddComponent<AudioParamteres>();
    fades.Status = AudioParametersStatus::Paused;
    // The music sits under the effects and voices, so that a shot heard over it does not clip.
    fades.MaxVolume = MusicVolume;
    fades.PlayOnActivation = true;
    // The list keeps a pointer to the source on the child object, which is how the sound manager
    // reaches the music by name.
    sound.LevelMusics.push_back({"LevelMusic", &player});
    return object;
}

void GameScene::BuildScreens() {
    Lobby.emplace(LobbyScreensBuilder::Build(Screens));
    Lobby->lobbySection.SetActive(false);

    MatchScreenBuilder::Links matchLinks;
    matchLinks.multiplayerGameManager = &Multiplayer;
    matchLinks.services = &AccountService;
    matchLinks.loggedIncontroller = &Lobby->lobby;
    matchLinks.loggedInScreen = &Lobby->lobbySection;
    Match.emplace(MatchScreenBuilder::Build(Screens, matchLinks));
    Chat.emplace(ChatPanelBuilder::Build(Match->chatHolder));
    MatchScreenBuilder::AttachChat(*Match, *Chat, &Multiplayer);

    SinglePlayerScreenBuilder::Links singleLinks;
    singleLinks.gameHolder = &scene.CreateObject("SinglePlayer");
    singleLinks.services = &AccountService;
    singleLinks.lobbySection = &Lobby->lobbySection;
    singleLinks.lobby = &Lobby->lobby;
    singleLinks.startSection = &StartSection;
    singleLinks.onlineOnly = {&Lobby->settingsButton.Object(), &Lobby->changeProfileButton.Object(),
                              &Lobby->logoutButton.Object()};
    singleLinks.leaveButtonAt = Lobby->settingsButton.Object().LocalPosition();
    SinglePlayerScreen.emplace(SinglePlayerScreenBuilder::Build(Screens, singleLinks));
    SinglePlayer = &SinglePlayerScreen->game;

    AvatarSelection.emplace(
        AvatarSelectionBuilder::Build(Screens, {&AccountService, &SinglePlayerScreen->section}));

    LoginScreensBuilder::Links loginLinks;
    loginLinks.LoggedInScreen = &Lobby->lobbySection;
    loginLinks.updateRequiredScreen = &Lobby->updateRequired;
    loginLinks.services = &AccountService;
    loginLinks.loginVisible = false;
    Login.emplace(LoginScreensBuilder::Build(Screens, loginLinks));

    SettingsScreensBuilder::Links settingsLinks;
    settingsLinks.LoginSection = &Login->LoginSection;
    settingsLinks.AvatarSelectSection = &AvatarSelection->Section;
    settingsLinks.services = &AccountService;
    Settings.emplace(SettingsScreensBuilder::Build(Screens, settingsLinks));

    Leaderboard.emplace(LeaderboardScreenBuilder::Build(Screens, &AccountService));
    Start.emplace(StartScreenBuilder::Build(StartSection, &AvatarSelection->Section, &Login->LoginSection));
    Start->Invite.focus = &Keyboard;
}

// The screens about other players and past matches, each reached by a button of its own in the
// lobby below the lobby's own buttons.
void GameScene::BuildSocialScreens() {
    History.emplace(MatchHistoryScreenBuilder::Build(Screens, &AccountService));
    HistoryButton = &MatchHistoryScreenBuilder::LobbyButton(
        Lobby->lobbySection, "HistoryButton", -7.8f, Tr("History"), Art::BattleshipEmblem, History->Section,
        MatchHistoryScreenBuilder::Title);
    Replay.emplace(MatchReplayScreenBuilder::Build(Screens, &AccountService, &Keyboard));
    History->Controller.openReplay = [this](const MatchHistoryItem& item) {
        NavigationMain::NavigateTo(Replay->Section, History->Section, true, MatchReplayScreenBuilder::Title);
        Replay->Controller.Open(item);
    };
    Friends.emplace(FriendsScreenBuilder::Build(Screens, &AccountService));
    FriendsButton = &MatchHistoryScreenBuilder::LobbyButton(Lobby->lobbySection, "FriendsButton", -10.0f,
                                                            Tr("Friends"), Art::AvatarIcon, Friends->Section,
                                                            FriendsScreenBuilder::Title);
    // A guest has no account, so no history and no friends.
    SinglePlayer->OnlineOnly.push_back(&HistoryButton->Object());
    SinglePlayer->OnlineOnly.push_back(&FriendsButton->Object());
}

// The friends screen's boxes close before the screen is left.
void GameScene::AddSocialWaysBack() {
    Escape.WaysBack.insert(Escape.WaysBack.begin(), {&Friends->MessageOkButton, &Friends->KeepButton});
}

void GameScene::WireScreens() {
    // The fleet is laid with the keyboard while the placement shows.
    auto& placement = Match->board.shipsHolder.AddComponent<KeyboardPlacement>();
    placement.gameBoard = &Match->board.gameBoard;
    placement.ReadyButton = &Match->readyButton.Object();
    placement.focus = &Keyboard;
    // And shot with it while the shooting grid shows.
    auto& shooting = Match->board.shootingGrid.AddComponent<KeyboardShooting>();
    shooting.gameBoard = &Match->board.gameBoard;
    shooting.GridBlocker = &Match->gridBlocker;
    shooting.focus = &Keyboard;
    auto& lobby = Lobby->lobby;
    lobby.multiplayerGameManager = &Multiplayer;
    lobby.services = &AccountService;
    lobby.LoginSection = &Login->LoginSection;
    lobby.SettingsSection = &Settings->Settings.Section;
    lobby.LeaderboardSection = &Leaderboard->Section;
    lobby.ChangeAvatarSection = &AvatarSelection->Section;
    Lobby->startingMatch.multiplayerGameManager = &Multiplayer;
    Lobby->startingMatch.GamePlaySection = &Match->section;
    Login->Login.ForgotPasswordSection = &Settings->ResetPassword.Section;
    SinglePlayer->LoginSection = &Login->LoginSection;
    // The match screen and its chat told the session manager about themselves when they were built.
    Multiplayer.loggedIncontroller = &lobby;
}

void GameScene::ListWaysBack() {
    Escape.focus = &Keyboard;
    auto& match = *Match;
    // A box's own way out comes before the screen's below it; in a running match the only way out
    // is the give-up confirmation.
    Escape.WaysBack = {&match.disconnectedOkButton,
                       &match.giveUpCancelButton,
                       &match.menuOkButton,
                       &match.backButton,
                       &match.reconnectingGiveUpButton,
                       &match.giveUpButton,
                       &Lobby->serverUnreachableOkButton,
                       &Lobby->stopSearchingButton,
                       &SinglePlayerScreen->leaveButton,
                       &Login->LoginError.ok,
                       &Login->EmailTaken.ok,
                       &Login->UsernameTaken.ok,
                       &Login->PasswordBad.ok,
                       &Login->RequiredFields.ok,
                       &Login->Providers[0].taken.ok,
                       &Login->Providers[1].taken.ok,
                       &Login->Providers[2].taken.ok,
                       &Settings->ChangePassword.FailOkButton,
                       &Settings->Settings.DeleteCancelButton,
                       &SinglePlayerScreen->backButton,
                       &Start->JoinCancelButton,
                       Header.BackButton->GetComponent<GenericButton>()};
}

// In a match the menu is the match's menu box (giving up stays on Escape, so Start never ends a
// match by itself); in the lobby it is the settings. A single-player lobby has no settings: there
// the menu key takes the way back, its "Main menu" button.
void GameScene::ListMenus() {
    Menu.focus = &Keyboard;
    Menu.wayBack = &Escape;
    Menu.Menus = {&Match->menuButton, &Lobby->settingsButton};
}

} // namespace bf
