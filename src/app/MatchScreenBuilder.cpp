#include "app/MatchScreenBuilder.h"

#include "app/SceneKit.h"
#include "board/GridMapping.h"
#include "match/AlertButton.h"
#include "match/Chat.h"
#include "match/ChatButton.h"
#include "match/GameFinish.h"
#include "match/GamePlayController.h"
#include "match/GiveUpButton.h"
#include "match/MatchStatus.h"
#include "match/MenuButton.h"
#include "match/MusicButton.h"
#include "match/TimerIndicator.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"
#include "ui/Art.h"
#include "ui/AvatarSpeakEffect.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GamePlayAvatar.h"
#include "ui/GenericButton.h"
#include "ui/LeftAnchoredFill.h"
#include "ui/Palette.h"
#include "ui/ShakeEffect.h"
#include "ui/ShrinkToFit.h"
#include "ui/SoundSwitchIcon.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {
namespace {

// A button with an icon whose message goes to a component of its own, added here.
template <typename T>
std::pair<GenericButton&, T&> OwnButton(GameObject& parent, const std::string& name, Vector3 at,
                                        const std::string& icon, const std::string& message) {
    // IconButton wants a target before the new button's object exists, so the parent is passed
    // first and replaced right after. Without that replacement the message would go to the parent
    // instead of the component added below.
    auto& button = SceneKit::IconButton(parent, name, at, {1.6f, 1.2f}, icon, parent, message,
                                        MatchScreenBuilder::ButtonOrder);
    button.target = &button.Object();
    return {button, button.Object().template AddComponent<T>()};
}

// A bar whose fill the given progress bar stretches.
BasicProgressbar& Bar(GameObject& parent, const std::string& name, Vector3 at, Vector2 size, Colour colour,
                      int order) {
    // The track is the bar's own object and the fill is its child, one order higher. The progress
    // bar and the anchor share the fill's single ImageDisplay, so both work on the same rectangle.
    auto& bar = SceneKit::Panel(parent, name, at, size, Palette::BarTrack, order);
    auto& fill = bar.CreateChild("Fill");
    fill.SetDrawOrder(order + 1);
    auto& progress = bar.AddComponent<BasicProgressbar>();
    progress.FillSprite = &fill.AddComponent<ImageDisplay>(size, colour);
    // The anchor is told the unstretched width, for example 12 for the timer's bar, because the
    // display's own size is what gets stretched.
    auto& anchor = bar.AddComponent<LeftAnchoredFill>();
    anchor.fill = progress.FillSprite;
    anchor.fullWidth = size.x;
    return progress;
}

MatchScreenBuilder::Panel PlayerPanel(GameObject& parent, const std::string& name, Vector3 at) {
    constexpr int order = MatchScreenBuilder::PanelOrder;
    auto& object = parent.CreateChild(name);
    object.SetLocalPosition(at);
    auto& avatar = object.AddComponent<GamePlayAvatar>();

    // The shooter's portrait stands in a foam-white ring, apart from the amber halo of speaking.
    auto& turnMark = SceneKit::Panel(object, "TurnMark", {0, 0, 0}, {2.8f, 2.8f}, Palette::Miss, order - 1);
    turnMark.GetComponent<ImageDisplay>()->shape = ImageDisplay::Shape::Ellipse;
    turnMark.SetActive(false);
    auto& normal = object.CreateChild("Portrait");
    avatar.Avatar = &BasicAvatar::AddTo(normal, {2.4f, 2.4f}, order);
    auto& ringShake = normal.AddComponent<ShakeEffect>();
    auto& speaking = object.CreateChild("PortraitSpeaking");
    // While the player speaks, the portrait stands in an accent-coloured halo.
    auto& halo = SceneKit::Panel(speaking, "Halo", {0, 0, 0}, {2.9f, 2.9f}, Palette::Accent, order);
    halo.GetComponent<ImageDisplay>()->shape = ImageDisplay::Shape::Ellipse;
    avatar.AvatarSelected = &BasicAvatar::AddTo(speaking, {2.4f, 2.4f}, order + 1);
    avatar.avatarSpeakEffect = &speaking.AddComponent<AvatarSpeakEffect>();
    speaking.SetActive(false);

    // The name stands below the halo at its largest: enlarged while speaking and shaken down.
    const auto& effect = *avatar.avatarSpeakEffect;
    const float haloBottom = -(2.9f / 2 * effect.enlargementFactor + effect.shakeAmount);
    constexpr float nameSize = TypeScale::Small;
    const float nameY = haloBottom - 0.1f - nameSize / 2;
    auto& nameText = SceneKit::Label(object, "Name", {0, nameY, 0}, "", nameSize, order);
    // The fill stands on the bar's left edge and its art extends to the right, so scaling the fill
    // along x empties the bar towards the left.
    constexpr Vector2 barSize{3.2f, 0.56f};
    const float barY = nameY - nameSize / 2 - 0.15f - barSize.y / 2;
    auto& bar = SceneKit::Panel(object, "EnergyBar", {0, barY, 0}, barSize, Palette::BarTrack, order);
    auto& fill = bar.CreateChild("EnergyFill");
    fill.SetLocalPosition({-barSize.x / 2, 0, 0});
    SceneKit::Panel(fill, "Art", {barSize.x / 2, 0, 0}, barSize, Palette::Energy, order + 1);
    avatar.energyFill = &fill;
    auto& energyText = SceneKit::Label(object, "Energy", {0, barY, 0}, "14", TypeScale::Small, order + 2);
    avatar.usernameTextMesh = &nameText;
    avatar.energyTextMesh = &energyText;
    return {object, avatar, nameText, energyText, turnMark, ringShake};
}

} // namespace

MatchScreenBuilder::Objects MatchScreenBuilder::Build(GameObject& parent, const Links& links) {
    auto& section = SceneKit::Screen(parent, "MatchScreen", false);
    auto board = MatchBoardBuilder::Build(section);

    auto& controllerObject = section.CreateChild("GamePlayController");
    auto& controller = controllerObject.AddComponent<GamePlayController>();

    auto myPanel = PlayerPanel(section, "MyPanel", {-5.5f, 9.6f, 0});
    auto opponentPanel = PlayerPanel(section, "OpponentPanel", {5.5f, 9.6f, 0});

    // The timer's component stays active; only its bar is shown and hidden.
    auto& timerObject = section.CreateChild("TimerIndicator");
    auto& timer = timerObject.AddComponent<TimerIndicator>();
    // The bar leaves room on its left for the seconds it stands for.
    auto& timerBar =
        Bar(timerObject, "TimerBar", {1.3f, 4.65f, 0}, {10, 0.45f}, SceneKit::Accent, TimerOrder);
    timerBar.Object().SetActive(false);
    timer.progressbar = &timerBar;
    auto& timerLabel =
        SceneKit::Label(timerObject, "TimerLabel", {-5.9f, 4.65f, 0}, "", TypeScale::Small, TimerOrder);
    timerLabel.Object().SetActive(false);
    timer.label = &timerLabel;

    // Under the board: what the match waits for, and the warning of turns run out.
    auto& statusObject = section.CreateChild("MatchStatus");
    auto& status = statusObject.AddComponent<MatchStatus>();
    auto& statusLine =
        SceneKit::Label(statusObject, "StatusLine", {0, -9.9f, 0}, "", TypeScale::Small, TimerOrder);
    auto& warning =
        SceneKit::Label(statusObject, "MissedTurnWarning", {0, -11.1f, 0}, "", TypeScale::Small, TimerOrder);
    warning.colour = Palette::Hit;
    warning.Object().SetActive(false);
    status.Headline = &statusLine;
    status.Warning = &warning;
    status.MyTurnMark = &myPanel.turnMark;
    status.OpponentTurnMark = &opponentPanel.turnMark;
    timer.services = links.services;

    // The blocker lies over the shooting grid, in the match screen's space.
    const Vector3 gridCentre =
        MatchBoardBuilder::BoardPosition + MatchBoardBuilder::GridCentre(LargeBoardMapping);
    auto& blocker =
        SceneKit::HitPanel(section, "GridBlocker", gridCentre, MatchBoardBuilder::GridSize(LargeBoardMapping),
                           Palette::Blocker, BlockerOrder);
    blocker.SetActive(false);

    auto& shuffle = SceneKit::Button(section, "ShuffleButton", {-3.6f, -11.4f, 0}, {5, 1.6f}, Tr("Shuffle"),
                                     board.boardObject, "ShuffleShips", ButtonOrder);
    auto& ready = SceneKit::Button(section, "ReadyButton", {3.6f, -11.4f, 0}, {5, 1.6f}, Tr("Ready"),
                                   controllerObject, "onReadyClicked", ButtonOrder);
    // Every cell's button shoots at that cell.
    for (std::size_t i = 0; i < board.cells.size(); ++i) {
        auto& cellButton = SceneKit::Pressable(*board.cellButtons[i], controllerObject, "onUserShoot");
        cellButton.broadcastParamsObject = board.cells[i];
    }

    const float rowY = 12.6f;
    auto [menuButton, menu] =
        OwnButton<MenuButton>(section, "MenuButton", {-6.5f, rowY, 0}, Art::MenuIcon, "onMenuClicked");
    auto [musicButton, music] =
        OwnButton<MusicButton>(section, "MusicButton", {-4.7f, rowY, 0}, Art::SoundIcon, "onToggleSound");
    auto [alertButton, alert] =
        OwnButton<AlertButton>(section, "AlertButton", {2.9f, rowY, 0}, Art::RingIcon, "onAlertClicked");
    auto [chatButton, chatToggle] =
        OwnButton<ChatButton>(section, "ChatButton", {4.7f, rowY, 0}, Art::ChatIcon, "onChatClicked");
    auto [giveUpButton, giveUp] =
        OwnButton<GiveUpButton>(section, "GiveUpButton", {6.5f, rowY, 0}, Art::GiveUpIcon, "onGiveUpClick");
    alert.multiplayerGameManager = links.multiplayerGameManager;
    auto& bellShake = alertButton.Object().Find("Icon")->AddComponent<ShakeEffect>();
    alert.bellShake = &bellShake;
    // A dot in the hit colour on the chat button's corner: a line came in while the panel stayed shut.
    auto& unread = SceneKit::Panel(chatButton.Object(), "UnreadMark", {0.62f, 0.42f, 0}, {0.4f, 0.4f},
                                   Palette::Hit, ButtonOrder + 2);
    unread.GetComponent<ImageDisplay>()->shape = ImageDisplay::Shape::Ellipse;
    unread.SetActive(false);
    chatToggle.UnreadMark = &unread;
    // The sound button shows a silenced speaker while sound is off.
    auto& soundIcon = musicButton.Object().AddComponent<SoundSwitchIcon>();
    soundIcon.OnIcon = musicButton.Object().Find("Icon");
    soundIcon.OffIcon = &SceneKit::Icon(musicButton.Object(), "IconOff", {0, 0, 0}, {0.84f, 0.84f},
                                        Art::SoundOffIcon, ButtonOrder + 1);
    soundIcon.OffIcon->SetActive(false);

    auto& chatHolder = section.CreateChild("ChatHolder");
    chatHolder.SetLocalPosition(ChatPosition);

    // The result screen covers the match with a card; its two buttons leave it, and a third puts the
    // card aside to show the final boards.
    auto& resultObject = section.CreateChild("EndGameScreen");
    resultObject.SetActive(false);
    auto& card = resultObject.CreateChild("Card");
    SceneKit::HitPanel(card, "Shade", {0, 0, 1}, SceneKit::FullScreen, SceneKit::Shade, ResultOrder);
    SceneKit::Panel(card, "Frame", {0, 0, 0}, {12.5f, 17}, Palette::Panel, ResultOrder + 1);
    constexpr float titleY = 7.0f;
    auto& victory =
        SceneKit::Label(card, "Victory", {0, titleY, 0}, Tr("Victory!"), TypeScale::Display, ResultOrder + 2)
            .Object();
    auto& defeat =
        SceneKit::Label(card, "Defeat", {0, titleY, 0}, Tr("Defeat"), TypeScale::Display, ResultOrder + 2)
            .Object();
    auto& result = resultObject.AddComponent<GameFinish>();
    result.services = links.services;
    result.Card = &card;
    // Trophies flank the title of a victory and sinking ships that of a defeat.
    result.VictoryElements = {&victory};
    result.DefeatElements = {&defeat};
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 at{side * 4.6f, titleY, 0};
        const std::string end = side < 0 ? "Left" : "Right";
        result.VictoryElements.push_back(
            &SceneKit::Icon(card, "Trophy" + end, at, {1.8f, 1.8f}, Art::TrophyEmblem, ResultOrder + 2));
        result.DefeatElements.push_back(
            &SceneKit::Icon(card, "Sunk" + end, at, {1.8f, 1.8f}, Art::SunkEmblem, ResultOrder + 2));
    }
    // Two lines of the ending stand between the trophies' feet and the portrait's top.
    auto& ending = SceneKit::Label(card, "Ending", {0, 5.3f, 0}, "", TypeScale::Body, ResultOrder + 2, 11.5f);
    result.Ending = &ending;
    result.AvatarIcon = &BasicAvatar::AddTo(card.CreateChild("Avatar"), {3, 3}, ResultOrder + 2);
    result.AvatarIcon->Object().SetLocalPosition({0, 3.0f, 0});
    auto& rankObject = card.CreateChild("Rank");
    rankObject.SetLocalPosition({-4, 0.3f, 0});
    result.RankIcon = &BasicRankIcon::AddTo(rankObject, {1.4f, 1.4f}, ResultOrder + 2);
    result.Progress = &Bar(card, "Progress", {1, 0.3f, 0}, {7, 0.5f}, SceneKit::Accent, ResultOrder + 2);
    auto& points = SceneKit::Label(card, "Points", {0, -1.2f, 0}, "", TypeScale::Title, ResultOrder + 2);
    result.Points = &points;
    auto& pointsChange =
        SceneKit::Label(card, "PointsChange", {0, -2.4f, 0}, "", TypeScale::Body, ResultOrder + 2);
    result.PointsChange = &pointsChange;
    auto& playAgain = SceneKit::Button(card, "PlayAgainButton", {-3, -4.6f, 0}, {5, 1.6f}, Tr("Play again"),
                                       controllerObject, "onPlayAgain", ResultOrder + 3);
    auto& back = SceneKit::Button(card, "BackButton", {3, -4.6f, 0}, {5, 1.6f}, Tr("Lobby"), controllerObject,
                                  "onCancelClicked", ResultOrder + 3);
    auto& seeBoards = SceneKit::Button(card, "SeeBoardsButton", {0, -6.6f, 0}, {7, 1.4f},
                                       Tr("See the boards"), resultObject, "onSeeBoards", ResultOrder + 3);
    // While the boards show, a clear cover keeps the grid's cells from being pressed.
    auto& boardsView = resultObject.CreateChild("BoardsView");
    boardsView.SetActive(false);
    SceneKit::HitPanel(boardsView, "Cover", {0, 0, 1}, SceneKit::FullScreen, Palette::FromHex(0, 0),
                       ResultOrder);
    auto& backToResult = SceneKit::Button(boardsView, "BackToResultButton", {0, -11.4f, 0}, {5, 1.6f},
                                          Tr("Result"), resultObject, "onBackToResult", ResultOrder + 3);
    result.BoardsView = &boardsView;

    auto [menuBox, menuOk] =
        SceneKit::OkBox(section, "MenuBox", Tr("Sink the four enemy ships before yours are sunk."),
                        menuButton.Object(), "onOk", BoxOrder);
    menu.messageBox = &menuBox;

    auto& giveUpBox = SceneKit::Modal(section, "GiveUpBox", Tr("Give up this match?"), BoxOrder);
    // Playing on comes first; giving up, which ends the match, second in the hit colour.
    auto& cancel = SceneKit::ModalButton(giveUpBox, "CancelButton", -2.6f, Tr("Play on"),
                                         giveUpButton.Object(), "onCancelClicked", BoxOrder);
    auto& confirm = SceneKit::ModalButton(giveUpBox, "ConfirmButton", 2.6f, Tr("Give up"),
                                          giveUpButton.Object(), "onConfirmClicked", BoxOrder);
    SceneKit::MarkDestructive(confirm);
    giveUp.messageBox = &giveUpBox;
    giveUp.gamePlayController = &controller;
    giveUp.LoggedInScreen = links.loggedInScreen;
    giveUp.multiplayerGameManager = links.multiplayerGameManager;

    auto [disconnected, disconnectedOk] =
        SceneKit::OkBox(section, "MessageDisconnected", Tr("The connection to the game server was lost."),
                        controllerObject, "onDisconnectedClickedOk", DisconnectOrder);

    controller.gameBoard = &board.gameBoard;
    controller.multiplayerGameManager = links.multiplayerGameManager;
    controller.ShuffleButton = &shuffle.Object();
    controller.ReadyButton = &ready.Object();
    controller.miniBoard = &board.miniBoard;
    controller.Avatar1 = &myPanel.avatar;
    controller.Avatar2 = &opponentPanel.avatar;
    controller.EndGameScreen = &result;
    controller.LoggedInScreen = links.loggedInScreen;
    controller.loggedIncontroller = links.loggedIncontroller;
    controller.services = links.services;
    controller.timerIndicator = &timer;
    controller.GridBlocker = &blocker;
    controller.MessageDisconnected = &disconnected;
    // While reconnecting the whole match waits under a shade, which only the give-up confirmation
    // and the lost-connection box stand above; its own button opens the confirmation, as the
    // match's give-up button does. The opponent's absence is a strip between the panels and the
    // board that leaves every button free.
    constexpr int reconnectingOrder = BoxOrder - 5;
    auto& reconnecting =
        SceneKit::WaitPopup(section, "ReconnectingPopup", Tr("Reconnecting..."), reconnectingOrder);
    auto& reconnectingGiveUp =
        SceneKit::Button(reconnecting, "GiveUpButton", {0, -3, 0}, {5, 1.6f}, Tr("Give up"),
                         giveUpButton.Object(), "onGiveUpClick", reconnectingOrder + 2);
    controller.ReconnectingPopup = &reconnecting;
    controller.ReconnectingText = reconnecting.Find("Text")->GetComponent<TextDisplay>();
    auto& away =
        SceneKit::WaitPopup(section, "OpponentAwayBanner", "", BoxOrder - 10, {0, 6.9f, 0}, {13.5f, 1.6f});
    controller.OpponentAwayBanner = &away;
    controller.OpponentAwayText = away.Find("Text")->GetComponent<TextDisplay>();
    // A long name (or a longer language) shrinks the waiting line to the strip's width rather
    // than running past the strip's ends; two lines would not fit its height.
    auto& awayFit = controller.OpponentAwayText->Object().AddComponent<ShrinkToFit>();
    awayFit.text = controller.OpponentAwayText;
    awayFit.fullSize = TypeScale::Large;
    awayFit.width = 13;
    awayFit.minSize = TypeScale::Small;
    controller.Boxes = {&menuBox, &giveUpBox};
    controller.MatchScreen = &section;
    controller.matchStatus = &status;
    controller.OpponentRingShake = &opponentPanel.ringShake;
    controller.BellShake = &bellShake;
    if (links.multiplayerGameManager != nullptr) {
        links.multiplayerGameManager->gamePlayController = &controller;
    }

    return Objects{section,      controller,   board,          myPanel,    opponentPanel, timer,
                   timerBar,     timerLabel,   status,         statusLine, warning,       blocker,
                   ready,        shuffle,      menuButton,     menu,       menuBox,       menuOk,
                   musicButton,  music,        chatButton,     chatToggle, unread,        alertButton,
                   alert,        bellShake,    giveUpButton,   giveUp,     giveUpBox,     confirm,
                   cancel,       result,       victory,        defeat,     points,        ending,
                   pointsChange, card,         boardsView,     seeBoards,  backToResult,  playAgain,
                   back,         disconnected, disconnectedOk, chatHolder, reconnecting,  reconnectingGiveUp};
}

void MatchScreenBuilder::AttachChat(Objects& screen, ChatPanelBuilder::Objects& chat,
                                    MultiplayerGameManager* manager) {
    screen.controller.chat = &chat.chat;
    screen.chatToggle.ChatObject = &chat.panel;
    // A line that comes in while the user aims at the grid waits behind the unread mark.
    chat.chat.UnreadMark = &screen.chatUnreadMark;
    GamePlayController* controller = &screen.controller;
    chat.chat.MayOpen = [controller] { return !controller->IsUsersTurn(); };
    chat.chat.multiplayerGameManager = manager;
    if (manager != nullptr) {
        manager->chat = &chat.chat;
    }
}

} // namespace bf
