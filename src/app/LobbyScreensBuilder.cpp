#include "app/LobbyScreensBuilder.h"

#include "app/SceneKit.h"
#include "match/LoggedIncontroller.h"
#include "match/StartingMatchController.h"
#include "match/UpdateRequired.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "ui/Art.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/LeftAnchoredFill.h"

namespace bf {
namespace {

using Builder = LobbyScreensBuilder;

constexpr Vector2 WideButton{8, 1.6f};
constexpr float TextWidth = 12;
constexpr Vector2 PortraitSize{3.2f, 3.2f};
constexpr Vector2 RankIconSize{1.6f, 1.6f};

GameObject& Placed(GameObject& parent, const char* name, Vector3 at) {
    auto& object = parent.CreateChild(name);
    object.SetLocalPosition(at);
    return object;
}

// A full-screen backdrop whose hit shape keeps touches from the buttons below it.
GameObject& Backdrop(GameObject& parent, Colour colour, int order) {
    return SceneKit::HitPanel(parent, "Backdrop", {0, 0, 1}, SceneKit::FullScreen, colour, order);
}

BasicProgressbar& ProgressBar(GameObject& parent, Vector3 at) {
    auto& bar = parent.CreateChild("ProgressBar");
    bar.SetLocalPosition(at);
    SceneKit::Panel(bar, "Track", {0, 0, 0}, {8, 0.5f}, SceneKit::Deck, Builder::ContentOrder);
    auto& fill =
        SceneKit::Panel(bar, "Fill", {0, 0, 0}, {8, 0.5f}, SceneKit::Accent, Builder::ContentOrder + 1);
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = fill.GetComponent<ImageDisplay>();
    auto& anchor = bar.AddComponent<LeftAnchoredFill>();
    anchor.fill = progress.FillSprite;
    anchor.fullWidth = progress.FillSprite->Size().x;
    return progress;
}

GameObject& SearchModal(GameObject& lobby, GenericButton*& stop) {
    auto& modal = lobby.CreateChild("SearchGameModal");
    Backdrop(modal, SceneKit::Shade, Builder::ModalOrder);
    SceneKit::Label(modal, "Text", {0, 1.5f, 0}, "Looking for an opponent...", 0.7f, Builder::ModalOrder + 1);
    stop = &SceneKit::Button(modal, "StopSearchingButton", {0, -1.5f, 0}, WideButton, "Stop", lobby,
                             "onStopSearching", Builder::ModalOrder + 2);
    modal.SetActive(false);
    return modal;
}

} // namespace

LobbyScreensBuilder::Objects LobbyScreensBuilder::Build(GameObject& parent) {
    auto& lobbySection = SceneKit::Screen(parent, "LobbySection", true);
    auto& lobby = lobbySection.AddComponent<LoggedIncontroller>();
    auto& myAvatar =
        BasicAvatar::AddTo(Placed(lobbySection, "MyAvatar", {0, 8.4f, 0}), PortraitSize, ContentOrder);
    auto& myRank =
        BasicRankIcon::AddTo(Placed(lobbySection, "MyRank", {3.2f, 8.4f, 0}), RankIconSize, ContentOrder);
    auto& points = SceneKit::Label(lobbySection, "MyPoints", {0, 5.2f, 0}, "0", 0.8f, ContentOrder);
    auto& progress = ProgressBar(lobbySection, {0, 4.2f, 0});
    // Each button shows its icon at its left end beside the caption.
    const auto button = [&](const char* name, float y, const char* caption, const char* message,
                            const char* icon) -> GenericButton& {
        auto& made = SceneKit::Button(lobbySection, name, {0, y, 0}, WideButton, caption, lobbySection,
                                      message, ButtonOrder);
        const float side = WideButton.y * 0.7f;
        SceneKit::Icon(made.Object(), "Icon", {-WideButton.x / 2 + side, 0, 0}, {side, side}, icon,
                       ButtonOrder + 1);
        return made;
    };
    auto& play = button("RandomOpponentButton", 1.0f, "Play", "onRandomOpponentClicked", Art::PlayIcon);
    auto& leaderboard =
        button("LeaderboardButton", -1.2f, "Top Scores", "onLeaderboardClicked", Art::LeaderboardIcon);
    auto& settings = button("SettingsButton", -3.4f, "Settings", "onSettingsClicked", Art::SettingsIcon);
    auto& changeProfile =
        button("ChangeProfileButton", -5.6f, "Avatar", "onChangeProfileClicked", Art::AvatarIcon);
    auto& logout = button("LogoutButton", -7.8f, "Log out", "onLogoutClicked", Art::BackIcon);
    GenericButton* stop = nullptr;
    auto& modal = SearchModal(lobbySection, stop);
    auto [expired, ok] = SceneKit::OkBox(lobbySection, "SessionExpiredMessage",
                                         "Your session has expired. Please sign in again.", lobbySection,
                                         "onSessionExpiredClickedOk", MessageOrder);
    auto [unreachable, unreachableOk] =
        SceneKit::OkBox(lobbySection, "ServerUnreachableMessage",
                        "The game server could not be reached. Please try again later.", lobbySection,
                        "onServerUnreachableClickedOk", MessageOrder);
    lobby.myAvatar = &myAvatar;
    lobby.myRank = &myRank;
    lobby.myPoints = &points;
    lobby.myProgressbar = &progress;
    lobby.SearchGameModal = &modal;
    lobby.SessionExpiredMessage = &expired;
    lobby.ServerUnreachableMessage = &unreachable;

    auto& startingSection = SceneKit::Screen(parent, "MatchFoundSection", false, SceneKit::Deck);
    SceneKit::Label(startingSection, "Title", {0, 7, 0}, "Opponent found", 1.0f, ContentOrder);
    auto& starting = startingSection.AddComponent<StartingMatchController>();
    starting.EnemAvatar =
        &BasicAvatar::AddTo(Placed(startingSection, "EnemAvatar", {0, 2.6f, 0}), PortraitSize, ContentOrder);
    starting.EnemyRank = &BasicRankIcon::AddTo(Placed(startingSection, "EnemyRank", {0, -4.2f, 0}),
                                               RankIconSize, ContentOrder);
    starting.EnemyUsername =
        &SceneKit::Label(startingSection, "EnemyUsername", {0, -1, 0}, "", 0.9f, ContentOrder);
    starting.EnemyPoints =
        &SceneKit::Label(startingSection, "EnemyPoints", {0, -2.4f, 0}, "", 0.7f, ContentOrder);
    lobby.StartingMatchSection = &starting;

    auto& updateSection = SceneKit::Section(parent, "UpdateRequiredSection", false);
    Backdrop(updateSection, SceneKit::Sea, UpdateOrder);
    SceneKit::Label(updateSection, "Text", {0, 2, 0},
                    "A new version is available. Please update to keep playing.", 0.7f, UpdateOrder + 1,
                    TextWidth);
    auto& update = updateSection.AddComponent<UpdateRequired>();
    auto& updateButton = SceneKit::Button(updateSection, "UpdateButton", {0, -1.5f, 0}, WideButton, "Update",
                                          updateSection, "onUpdateClicked", UpdateOrder + 2);
    lobby.updateRequiredScreen = &update;

    return {lobbySection,  lobby,           myAvatar, myRank,        points, progress,    play, leaderboard,
            settings,      changeProfile,   logout,   modal,         *stop,  expired,     ok,   unreachable,
            unreachableOk, startingSection, starting, updateSection, update, updateButton};
}

} // namespace bf
