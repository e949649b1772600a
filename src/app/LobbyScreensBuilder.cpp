/*
 * Assembles three sibling sections under one parent: the lobby, the match-found screen and the
 * update screen. Build creates the widgets first, then stores pointers to them in the controllers
 * that drive them, and finally returns references to the same objects. The lobby's controller also
 * receives the match-found and update controllers, so it is the hub that reaches the other two
 * screens. Buttons name their handler as a message string together with the object that receives
 * it, so renaming a handler means changing the string here too.
 */
#include "app/LobbyScreensBuilder.h"

#include "app/SceneKit.h"
#include "match/LoggedIncontroller.h"
#include "match/StartingMatchController.h"
#include "match/UpdateRequired.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"
#include "ui/Art.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/LeftAnchoredFill.h"
#include "ui/SearchIndicator.h"
#include "ui/TypeScale.h"

namespace bf {
namespace {

using Builder = LobbyScreensBuilder;

constexpr Vector2 WideButton{8, 1.6f};
constexpr float TextWidth = 12;
constexpr Vector2 PortraitSize{3.2f, 3.2f};
constexpr Vector2 RankIconSize{1.6f, 1.6f};

// Creates an empty child at a position, as a mount for widgets that are added to an existing
// object.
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
    // The fill has the track's size and position and draws one order higher, so a full bar covers
    // the track completely.
    auto& fill =
        SceneKit::Panel(bar, "Fill", {0, 0, 0}, {8, 0.5f}, SceneKit::Accent, Builder::ContentOrder + 1);
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = fill.GetComponent<ImageDisplay>();
    auto& anchor = bar.AddComponent<LeftAnchoredFill>();
    anchor.fill = progress.FillSprite;
    // The full width is read from the fill as built, 8 units, so it follows the panel's size if
    // that changes. It has to be taken here, while the fill still has its whole width.
    anchor.fullWidth = progress.FillSprite->Size().x;
    return progress;
}

// The search has a screen of its own over the lobby, so nothing of the lobby's buttons shows
// through: the title, a sight with a sweep turning round it, the time searched and Stop.
GameObject& SearchModal(GameObject& lobby, GenericButton*& stop, SearchIndicator*& indicator) {
    // The modal's layers count up from 200: backdrop 200, dial and labels 201, sweep and Stop
    // button 202, crosshair 203. The sweep thus passes over the dial but under the crosshair.
    constexpr int order = Builder::ModalOrder;
    auto& modal = lobby.CreateChild("SearchGameModal");
    Backdrop(modal, SceneKit::Sea, order);
    SceneKit::Label(modal, "Text", {0, 6, 0}, Tr("Looking for an opponent..."), TypeScale::Large, order + 1);
    auto& sight = Placed(modal, "Sight", {0, 2, 0});
    auto& dial = SceneKit::Panel(sight, "Dial", {0, 0, 0}, {5, 5}, SceneKit::Deck, order + 1);
    dial.GetComponent<ImageDisplay>()->shape = ImageDisplay::Shape::Ellipse;
    SceneKit::Icon(sight, "Crosshair", {0, 0, 0}, {2.2f, 2.2f}, Art::PlayIcon, order + 3);
    // The sweep turns about the sight's centre; its bar reaches from there to the dial's edge.
    auto& sweep = sight.CreateChild("Sweep");
    // A panel is placed by its centre, so a beam 2.5 long is raised by half of that, 1.25, to
    // start at the pivot. Its far end lies at 2.5, the radius of the 5 wide dial; resizing the
    // dial means changing the beam and the tip too.
    SceneKit::Panel(sweep, "Beam", {0, 1.25f, 0}, {0.18f, 2.5f}, SceneKit::Accent, order + 2);
    SceneKit::Panel(sweep, "Tip", {0, 2.3f, 0}, {0.5f, 0.5f}, SceneKit::Accent, order + 2)
        .GetComponent<ImageDisplay>()
        ->shape = ImageDisplay::Shape::Ellipse;
    auto& elapsed = SceneKit::Label(modal, "Elapsed", {0, -1.6f, 0}, "", TypeScale::Body, order + 1);
    // The indicator sits on the modal itself and is given the two parts it works on, the sweep and
    // the elapsed-time label. It and the button go back to the caller through the reference
    // parameters.
    indicator = &modal.AddComponent<SearchIndicator>();
    indicator->sweep = &sweep;
    indicator->elapsedText = &elapsed;
    // The message goes to the lobby object, where the controller lives, and not to the modal that
    // holds the button.
    stop = &SceneKit::Button(modal, "StopSearchingButton", {0, -4.5f, 0}, WideButton, Tr("Stop"), lobby,
                             "onStopSearching", order + 2);
    // Hidden only after all its parts are in place; the lobby controller gets the pointer to show
    // it.
    modal.SetActive(false);
    return modal;
}

} // namespace

// Only the lobby section is created shown. The controller is added to it at once, but its pointers
// are filled in further down, when the widgets exist.
LobbyScreensBuilder::Objects LobbyScreensBuilder::Build(GameObject& parent) {
    auto& lobbySection = SceneKit::Screen(parent, "LobbySection", true);
    auto& lobby = lobbySection.AddComponent<LoggedIncontroller>();
    // The portrait is 3.2 high around y 8.4, so it spans 6.8 to 10.0. The name at 11.2 and the
    // rank's name at 6.1 are placed to clear it; moving or resizing the portrait means moving them
    // as well.
    auto& myAvatar =
        BasicAvatar::AddTo(Placed(lobbySection, "MyAvatar", {0, 8.4f, 0}), PortraitSize, ContentOrder);
    auto& myRank =
        BasicRankIcon::AddTo(Placed(lobbySection, "MyRank", {3.2f, 8.4f, 0}), RankIconSize, ContentOrder);
    // Who is signed in: the name over the portrait, the rank's name and the points under it, and
    // the way to the next rank under the bar.
    auto& username =
        SceneKit::Label(lobbySection, "MyUsername", {0, 11.2f, 0}, "", TypeScale::Large, ContentOrder);
    auto& rankName =
        SceneKit::Label(lobbySection, "MyRankName", {0, 6.1f, 0}, "", TypeScale::Body, ContentOrder);
    rankName.colour = SceneKit::Accent;
    auto& points =
        SceneKit::Label(lobbySection, "MyPoints", {0, 5.0f, 0}, "0", TypeScale::Large, ContentOrder);
    auto& progress = ProgressBar(lobbySection, {0, 4.0f, 0});
    auto& progressText =
        SceneKit::Label(lobbySection, "MyProgressText", {0, 3.2f, 0}, "", TypeScale::Small, ContentOrder);
    // Each button shows its icon at its left end beside the caption.
    const auto button = [&](const char* name, float y, const char* caption, const char* message,
                            const char* icon) -> GenericButton& {
        // The lobby section is both the parent and the receiver of the message, so each handler is
        // looked for on the object that carries the lobby controller.
        auto& made = SceneKit::Button(lobbySection, name, {0, y, 0}, WideButton, caption, lobbySection,
                                      message, ButtonOrder);
        // The icon is a square of 0.7 times the button's height: 1.6 gives 1.12. Its centre is one
        // side in from the left end, at -4 + 1.12 = -2.88, which leaves a margin of half an icon,
        // 0.56.
        const float side = WideButton.y * 0.7f;
        SceneKit::Icon(made.Object(), "Icon", {-WideButton.x / 2 + side, 0, 0}, {side, side}, icon,
                       ButtonOrder + 1);
        return made;
    };
    // The buttons stand 2.2 apart and are 1.6 high, which leaves gaps of 0.6. Log out at -12.2 is
    // three steps below Avatar at -5.6, so two slots stay open between them, at -7.8 and -10.0.
    auto& play = button("RandomOpponentButton", 1.0f, Tr("Play"), "onRandomOpponentClicked", Art::PlayIcon);
    auto& leaderboard =
        button("LeaderboardButton", -1.2f, Tr("Top Scores"), "onLeaderboardClicked", Art::LeaderboardIcon);
    auto& settings = button("SettingsButton", -3.4f, Tr("Settings"), "onSettingsClicked", Art::SettingsIcon);
    auto& changeProfile =
        button("ChangeProfileButton", -5.6f, Tr("Avatar"), "onChangeProfileClicked", Art::AvatarIcon);
    // Log out stands last, below the History and Friends buttons that the social screens add.
    auto& logout = button("LogoutButton", -12.2f, Tr("Log out"), "onLogoutClicked", Art::BackIcon);
    // Both are set by SearchModal, which must run before they are dereferenced in the returned
    // list.
    GenericButton* stop = nullptr;
    SearchIndicator* indicator = nullptr;
    auto& modal = SearchModal(lobbySection, stop, indicator);
    // Both message boxes are children of the lobby section and draw at 240, above the search
    // modal's 200 to 203, so a message is visible even during a search.
    auto [expired, ok] = SceneKit::OkBox(lobbySection, "SessionExpiredMessage",
                                         Tr("Your session has expired. Please sign in again."), lobbySection,
                                         "onSessionExpiredClickedOk", MessageOrder);
    auto [unreachable, unreachableOk] =
        SceneKit::OkBox(lobbySection, "ServerUnreachableMessage",
                        Tr("The game server could not be reached. Please try again later."), lobbySection,
                        "onServerUnreachableClickedOk", MessageOrder);
    // The controller keeps plain pointers into the scene, so these objects must stay alive as long
    // as it uses them.
    lobby.myAvatar = &myAvatar;
    lobby.myRank = &myRank;
    lobby.myPoints = &points;
    lobby.myProgressbar = &progress;
    lobby.myUsername = &username;
    lobby.myRankName = &rankName;
    lobby.myProgressText = &progressText;
    lobby.SearchGameModal = &modal;
    lobby.SessionExpiredMessage = &expired;
    lobby.ServerUnreachableMessage = &unreachable;

    auto& startingSection = SceneKit::Screen(parent, "MatchFoundSection", false, SceneKit::Deck);
    SceneKit::Label(startingSection, "Title", {0, 7, 0}, Tr("Opponent found"), TypeScale::Title,
                    ContentOrder);
    auto& starting = startingSection.AddComponent<StartingMatchController>();
    starting.EnemAvatar =
        &BasicAvatar::AddTo(Placed(startingSection, "EnemAvatar", {0, 2.6f, 0}), PortraitSize, ContentOrder);
    starting.EnemyRank = &BasicRankIcon::AddTo(Placed(startingSection, "EnemyRank", {0, -4.2f, 0}),
                                               RankIconSize, ContentOrder);
    starting.EnemyUsername =
        &SceneKit::Label(startingSection, "EnemyUsername", {0, -1, 0}, "", TypeScale::Title, ContentOrder);
    starting.EnemyPoints =
        &SceneKit::Label(startingSection, "EnemyPoints", {0, -2.4f, 0}, "", TypeScale::Large, ContentOrder);
    // Points at the controller component, not at its section object; the update screen is handed
    // over the same way below.
    lobby.StartingMatchSection = &starting;

    auto& updateSection = SceneKit::Section(parent, "UpdateRequiredSection", false);
    // This section brings its own backdrop at order 300, with the text at 301 and the button at
    // 302, so it covers the lobby's messages and its hit shape stops touches to them.
    Backdrop(updateSection, SceneKit::Sea, UpdateOrder);
    SceneKit::Label(updateSection, "Text", {0, 2, 0},
                    Tr("A new version is available. Please update to keep playing."), TypeScale::Body,
                    UpdateOrder + 1, TextWidth);
    auto& update = updateSection.AddComponent<UpdateRequired>();
    auto& updateButton = SceneKit::Button(updateSection, "UpdateButton", {0, -1.5f, 0}, WideButton,
                                          Tr("Update"), updateSection, "onUpdateClicked", UpdateOrder + 2);
    lobby.updateRequiredScreen = &update;

    // The list fills Objects by position, so its order must match the declaration. Neighbours of
    // one type, such as the buttons or the text displays, would swap without a compile error.
    return {
        lobbySection,    lobby,        myAvatar,      myRank,      username,    rankName,      points,
        progress,        progressText, play,          leaderboard, settings,    changeProfile, logout,
        modal,           *stop,        *indicator,    expired,     ok,          unreachable,   unreachableOk,
        startingSection, starting,     updateSection, update,      updateButton};
}

} // namespace bf
