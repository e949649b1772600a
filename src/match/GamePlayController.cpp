#include "match/GamePlayController.h"

#include "account/Services.h"
#include "board/BoardSquare.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "common/FleetCodec.h"
#include "common/ProtocolFields.h"
#include "match/Chat.h"
#include "match/GameFinish.h"
#include "match/LoggedIncontroller.h"
#include "match/MatchEnding.h"
#include "match/MatchStatus.h"
#include "match/TimerIndicator.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"
#include "sound/SoundManager.h"
#include "ui/GamePlayAvatar.h"
#include "ui/NavigationMain.h"
#include "ui/ShakeEffect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace bf {
namespace {

// A shot's cell comes from the server: one off the board makes the line malformed.
void RequireOnBoard(int x, int y) {
    // The board is 10 by 10 with zero-based cells, so (9, 9) is the last valid one and (10, 0) is
    // refused.
    if (x < 0 || x > 9 || y < 0 || y > 9) {
        throw std::invalid_argument("shot at (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") is off the board");
    }
}

BoardSquare& SquareOf(GameObject& cell) {
    auto* square = cell.GetComponent<BoardSquare>();
    if (square == nullptr) {
        throw std::logic_error("the shooting-grid cell " + cell.Name() + " has no BoardSquare");
    }
    return *square;
}

} // namespace

// These names are the messages the scene's objects send, so renaming one here breaks its link to
// the handler.
GamePlayController::GamePlayController() {
    OnMessage("onReadyClicked", [this] { onReadyClicked(); });
    OnMessage<GameObject*>("onUserShoot", [this](GameObject* const& square) { onUserShoot(square); });
    OnMessage("onPlayAgain", [this] { onPlayAgain(); });
    OnMessage("onCancelClicked", [this] { onCancelClicked(); });
    OnMessage("onDisconnectedClickedOk", [this] { onDisconnectedClickedOk(); });
}

void GamePlayController::OnShown() {
    // A match opens clean, whatever the last one left on the screen.
    HideLeftovers();
    givenUp_ = false;
    FillPanels();
    if (matchStatus != nullptr) {
        matchStatus->ShowPlacement();
    }
    if (timerIndicator != nullptr) {
        timerIndicator->StartPlacementCountDown();
    }
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->Resume(std::string(LevelMusic));
    }
    // A match that ended on the way here opens on its result.
    if (const auto pending = std::exchange(pendingResult_, std::nullopt)) {
        onGameResult(pending->youWin, pending->myOld, pending->myNew, pending->opponentOld,
                     pending->opponentNew);
    }
}

void GamePlayController::FillPanels() {
    if (Avatar2 != nullptr && multiplayerGameManager != nullptr && multiplayerGameManager->Opponent) {
        const auto& opponent = *multiplayerGameManager->Opponent;
        if (Avatar2->usernameTextMesh != nullptr) {
            Avatar2->usernameTextMesh->SetText(opponent.Username);
        }
        Avatar2->SetAvatar(opponent.Avatar);
        if (matchStatus != nullptr) {
            matchStatus->SetOpponentName(opponent.Username);
        }
    }
    if (auto* user = User(); user != nullptr && Avatar1 != nullptr) {
        if (Avatar1->usernameTextMesh != nullptr) {
            Avatar1->usernameTextMesh->SetText(user->myUsername.value_or(""));
        }
        Avatar1->SetAvatar(user->myAvatar);
    }
}

void GamePlayController::onReadyClicked() {
    Session().PlaceShips(gameBoard->GetBoats());
    SetShown(ReadyButton, false);
    SetShown(ShuffleButton, false);
    if (matchStatus != nullptr) {
        matchStatus->ShowWaitingForOpponent();
    }
}

void GamePlayController::onShipsPlaced(const std::vector<std::string>& arguments) {
    if (givenUp_) {
        return;
    }
    // The whole fleet is read before any ship moves, so a malformed line leaves the fleet as it was.
    const auto placed = FleetCodec::Decode(arguments);
    timerIndicator->StopCountdown();
    SetShown(ReadyButton, false);
    SetShown(ShuffleButton, false);
    for (const auto& boat : placed) {
        gameBoard->PositionShip(boat.Size, boat.X, boat.Y, boat.IsHorizontal, false);
    }
    miniBoard->Setup(gameBoard->GetBoats());
    if (matchStatus != nullptr) {
        matchStatus->ShowWaitingForOpponent();
    }
}

void GamePlayController::StartShooting(bool youFirst) {
    if (givenUp_) {
        return;
    }
    if (youFirst) {
        timerIndicator->StartShootingCountDown();
    } else {
        SetShown(GridBlocker, true);
    }
    usersTurn_ = youFirst;
    shotSent_ = false;
    if (matchStatus != nullptr) {
        matchStatus->ShowTurn(youFirst);
    }
    gameBoard->StartShooting();
}

void GamePlayController::onUserShoot(GameObject* square) {
    if (square == nullptr || (GridBlocker != nullptr && GridBlocker->ActiveSelf())) {
        return;
    }
    std::vector<std::string_view> fields;
    std::string_view name = square->Name();
    for (std::size_t cut = name.find('_'); cut != std::string_view::npos; cut = name.find('_')) {
        fields.push_back(name.substr(0, cut));
        name.remove_prefix(cut + 1);
    }
    fields.push_back(name);
    if (fields.size() < 3) {
        throw std::invalid_argument("the cell name " + square->Name() + " has no row and column");
    }
    const int row = ProtocolFields::ParseInt(fields[1]);
    const int column = ProtocolFields::ParseInt(fields[2]);
    Session().Shoot(column - 1, row - 1);
    shotSent_ = true;
    awaitedShot_ = AwaitedShot{column - 1, row - 1, myShotsShown_};
    SetShown(GridBlocker, true);
}

void GamePlayController::onMyShotResult(bool hitAnything, int posX, int posY, bool revealShip,
                                        int revealShipType, int revealShipX, int revealShipY,
                                        bool isHorizontal) {
    if (givenUp_) {
        return;
    }
    RequireOnBoard(posX, posY);
    auto& square = SquareOf(*gameBoard->GetSquareByPos(posX, posY));
    SetShown(square.ButtonObject, false);
    if (hitAnything) {
        SetShown(square.ShotSucceed, true);
        Avatar2->reduceEnergy();
        if (canMyAvatarPlaySound && !Avatar2->IsPlaying) {
            Avatar1->PlaySound();
            canMyAvatarPlaySound = false;
        } else {
            PlayEffect(ShipBreakProgressSound);
        }
    } else {
        SetShown(square.ShotMissed, true);
        PlayEffect(ShotMissedSound);
    }
    if (revealShip) {
        // The server only sinks ships of sizes 2 to 5; for any other size there is nothing to show,
        // but the shot itself is still a sinking.
        if (auto* sunk = gameBoard->GetDestroyedBoat(revealShipType)) {
            sunk->SetActive(true);
            GameBoard::PositionShip(*sunk, revealShipX, revealShipY, isHorizontal, false);
        } else {
            GetLog().Write("no revealed ship for size " + std::to_string(revealShipType));
        }
        PlayEffect(ShipSinkSound);
        canMyAvatarPlaySound = true;
        ++shipsSunkByUser_;
    }
    if (matchStatus != nullptr) {
        if (shotSent_) {
            matchStatus->OnOwnShot();
        } else {
            matchStatus->OnMissedTurn();
        }
        matchStatus->ShowTurn(false);
    }
    usersTurn_ = false;
    shotSent_ = false;
    awaitedShot_.reset();
    ++myShotsShown_;
    timerIndicator->StopCountdown();
    // The opponent shoots next. A tap has already shown the blocker, but when the user's time ran
    // out the server shot for them and nothing on this side did.
    SetShown(GridBlocker, true);
}

void GamePlayController::opponentShotResult(bool hitAnything, int posX, int posY, bool revealShip,
                                            int /*revealShipType*/, int /*revealShipX*/, int /*revealShipY*/,
                                            bool /*isHorizontal*/) {
    if (givenUp_) {
        return;
    }
    RequireOnBoard(posX, posY);
    auto* square = miniBoard->GetSquareByPos(posX, posY);
    if (hitAnything) {
        Avatar1->reduceEnergy();
        SetShown(square->ShotAlternative, true);
        if (canOpponentAvatarPlaySound && !Avatar1->IsPlaying) {
            Avatar2->PlaySound();
            canOpponentAvatarPlaySound = false;
        }
    } else {
        SetShown(square->ShotMissed, true);
    }
    if (revealShip) {
        canOpponentAvatarPlaySound = true;
        ++shipsSunkByOpponent_;
    }
    usersTurn_ = true;
    shotSent_ = false;
    if (matchStatus != nullptr) {
        matchStatus->ShowTurn(true);
    }
    timerIndicator->StartShootingCountDown();
    SetShown(GridBlocker, false);
}

void GamePlayController::onGameResult(bool youWin, int myOldPoints, int myNewPoints, int opponentOldPoints,
                                      int opponentNewPoints) {
    GetLog().Write("myNewPoints=" + std::to_string(myNewPoints) +
                   " opponentNewPoints=" + std::to_string(opponentNewPoints));
    auto* user = User();
    // A result that ends a wait for the opponent (its seat given up) ends the wait's notice too.
    HideConnectionNotices();
    const bool inLobby = LoggedInScreen != nullptr && LoggedInScreen->ActiveInHierarchy();
    if (givenUp_ || inLobby) {
        // The player is in the lobby already: only the points change.
        if (user != nullptr) {
            user->myPoints = myNewPoints;
        }
        if (givenUp_) {
            ResetAndDisconnectGame();
        }
        if (loggedIncontroller != nullptr) {
            loggedIncontroller->ShowUser();
        }
        return;
    }
    if (MatchScreen != nullptr && !MatchScreen->ActiveInHierarchy()) {
        // On the way to the match screen (the opponent left while "match found" showed): the result
        // is shown when the match screen opens.
        if (user != nullptr) {
            user->myPoints = myNewPoints;
        }
        pendingResult_ = {youWin, myOldPoints, myNewPoints, opponentOldPoints, opponentNewPoints};
        return;
    }
    if (EndGameScreen != nullptr) {
        EndGameScreen->Object().SetActive(true);
        EndGameScreen->Show(youWin, myOldPoints, myNewPoints, user != nullptr ? user->myAvatar : 0);
        EndGameScreen->ShowEnding(EndingText(youWin));
    }
    endWord_.clear();
    usersTurn_ = false;
    if (matchStatus != nullptr) {
        matchStatus->Clear();
    }
    PlayEffect(youWin ? WinGameSound : FailGameSound);
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->Pause(std::string(LevelMusic));
    }
    if (user != nullptr) {
        user->myPoints = myNewPoints;
    }
    timerIndicator->StopCountdown();
    SetShown(GridBlocker, false);
}

void GamePlayController::onDisconnect(const std::string& error) {
    if (givenUp_) {
        // The given-up match's connection ended before its result: there is nothing left to hear.
        ResetAndDisconnectGame();
        return;
    }
    // Lost while the lobby still searches: there is no match to leave, so the search ends there,
    // and no message is left waiting on the match screen for the next match.
    if (LoggedInScreen != nullptr && LoggedInScreen->ActiveInHierarchy() && loggedIncontroller != nullptr) {
        loggedIncontroller->onSearchLost(error);
        return;
    }
    HideConnectionNotices();
    SetShown(MessageDisconnected, true);
}

void GamePlayController::HideConnectionNotices() {
    SetShown(ReconnectingPopup, false);
    SetShown(OpponentAwayBanner, false);
    opponentAwayUntil_ = 0;
    opponentAwayShown_ = -1;
}

void GamePlayController::onReconnecting(int secondsLeft) {
    SetShown(ReconnectingPopup, true);
    if (ReconnectingText != nullptr) {
        ReconnectingText->SetText(
            Fill(Tr("Reconnecting... {seconds}"), {{"seconds", std::to_string(secondsLeft)}}));
    }
}

void GamePlayController::onOpponentAway(int seconds) {
    opponentAwayUntil_ = Now() + seconds;
    opponentAwayShown_ = -1;
    SetShown(OpponentAwayBanner, true);
    Update();
}

void GamePlayController::onOpponentBack() {
    SetShown(OpponentAwayBanner, false);
    opponentAwayUntil_ = 0;
    opponentAwayShown_ = -1;
}

void GamePlayController::Update() {
    if (opponentAwayUntil_ <= 0 || OpponentAwayText == nullptr) {
        return;
    }
    // Whole seconds, rounded up, less a hair so that the first frame shows the full count.
    const int left = static_cast<int>(std::ceil(std::max(0.0, opponentAwayUntil_ - Now() - 1e-6)));
    if (left != opponentAwayShown_) {
        opponentAwayShown_ = left;
        const std::string name = multiplayerGameManager != nullptr && multiplayerGameManager->Opponent
                                     ? multiplayerGameManager->Opponent->Username
                                     : std::string(Tr("your opponent"));
        OpponentAwayText->SetText(Fill(Tr("Waiting for {name} to reconnect... {seconds}"),
                                       {{"name", name}, {"seconds", std::to_string(left)}}));
    }
}

void GamePlayController::onMatchResumed(const MatchResumeState& state) {
    HideConnectionNotices();
    SetShown(MessageDisconnected, false);
    const bool fromLobby = MatchScreen != nullptr && !MatchScreen->ActiveInHierarchy();
    if (fromLobby) {
        // The client was started again: the lobby opens the match it had.
        if (LoggedInScreen == nullptr) {
            throw std::logic_error("GamePlayController needs the lobby's section");
        }
        NavigationMain::NavigateTo(*MatchScreen, *LoggedInScreen, false, "");
    }
    FillPanels();
    const bool placing = state.phase == MatchResumeState::Phase::Placement;
    // In placement nothing on the screen moved meanwhile, so a fleet still being laid stays as laid.
    if (!placing || fromLobby) {
        gameBoard->Reset();
        miniBoard->Reset();
        Avatar1->Reset();
        Avatar2->Reset();
        FillPanels();
        shipsSunkByUser_ = 0;
        shipsSunkByOpponent_ = 0;
    }
    if (state.fleet) {
        for (const auto& boat : *state.fleet) {
            gameBoard->PositionShip(boat.Size, boat.X, boat.Y, boat.IsHorizontal, false);
        }
        miniBoard->Setup(gameBoard->GetBoats());
    }
    SetShown(ReadyButton, placing && !state.fleet);
    SetShown(ShuffleButton, placing && !state.fleet);
    timerIndicator->StopCountdown();
    if (placing) {
        SetShown(GridBlocker, false);
        if (matchStatus != nullptr) {
            if (state.fleet) {
                matchStatus->ShowWaitingForOpponent();
            } else {
                matchStatus->ShowPlacement();
            }
        }
        if (!state.fleet) {
            timerIndicator->ResumeCountDown(state.millisecondsLeft / 1000.0, true);
        }
        return;
    }
    const auto awaited = std::exchange(awaitedShot_, std::nullopt);
    gameBoard->StartShooting();
    myShotsShown_ = 0;
    ReplayShots(state);
    // The server counts the user's turns that ran out (an older server does not say: the count
    // starts again from here).
    if (matchStatus != nullptr) {
        matchStatus->Clear();
        matchStatus->ShowTurn(state.myTurn);
        matchStatus->SetMissedTurns(state.missedTurns.value_or(0));
    }
    usersTurn_ = state.myTurn;
    SetShown(GridBlocker, !state.myTurn);
    if (state.myTurn) {
        timerIndicator->ResumeCountDown(state.millisecondsLeft / 1000.0, false);
        ResendLostShot(awaited, state);
    }
}

void GamePlayController::ResendLostShot(const std::optional<AwaitedShot>& awaited,
                                        const MatchResumeState& state) {
    // The server had the shot when it shows among the user's shots; and when the user has more
    // shots than when it was sent (a turn ran out meanwhile, shot by the server), this is a later
    // turn, which the user plays afresh. Otherwise the turn is the one the shot was aimed in.
    if (!awaited || awaited->shotsBefore != myShotsShown_ ||
        std::any_of(state.shots.begin(), state.shots.end(), [&](const MatchResumeState::Shot& shot) {
            return shot.mine && shot.result.posX == awaited->x && shot.result.posY == awaited->y;
        })) {
        return;
    }
    GetLog().Write("The shot at " + std::to_string(awaited->x) + "," + std::to_string(awaited->y) +
                   " was lost with the connection: sent again");
    Session().Shoot(awaited->x, awaited->y);
    shotSent_ = true;
    awaitedShot_ = awaited;
    SetShown(GridBlocker, true);
}

void GamePlayController::ReplayShots(const MatchResumeState& state) {
    replaying_ = true;
    canMyAvatarPlaySound = false;
    canOpponentAvatarPlaySound = false;
    for (const auto& shot : state.shots) {
        const auto& r = shot.result;
        if (shot.mine) {
            shotSent_ = true; // replayed, not a turn that ran out now
            onMyShotResult(r.hitAnything, r.posX, r.posY, r.revealShip, r.revealShipType, r.revealShipX,
                           r.revealShipY, r.isHorizontal);
        } else {
            opponentShotResult(r.hitAnything, r.posX, r.posY, r.revealShip, r.revealShipType, r.revealShipX,
                               r.revealShipY, r.isHorizontal);
        }
    }
    replaying_ = false;
    canMyAvatarPlaySound = true;
    canOpponentAvatarPlaySound = true;
    timerIndicator->StopCountdown();
}

void GamePlayController::onMatchEndReason(std::string_view word) {
    endWord_ = word;
}

void GamePlayController::onRing() {
    if (OpponentRingShake != nullptr) {
        OpponentRingShake->Shake();
    }
    if (BellShake != nullptr) {
        BellShake->Shake();
    }
    // A burst of rings is one sound; the shakes show each.
    if (Now() - lastRingSound_ < RingSoundGapSeconds) {
        return;
    }
    lastRingSound_ = Now();
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->PlayOneTimeSoundEffect(std::string(RingSound), false, false);
    }
}

std::string GamePlayController::EndingText(bool youWin) const {
    MatchEnding ending = MatchEndingFromWord(endWord_);
    // An older server names no ending: what the screen saw tells the sinkings and the user's own
    // turns running out, though not why an opponent lost otherwise.
    if (ending == MatchEnding::Unknown) {
        constexpr int fleetSize = 4;
        const bool sunk = youWin ? shipsSunkByUser_ >= fleetSize : shipsSunkByOpponent_ >= fleetSize;
        const bool timedOut = !youWin && usersTurn_ && matchStatus != nullptr &&
                              matchStatus->MissedTurns() == MatchStatus::MissedTurnLimit - 1;
        ending = sunk ? MatchEnding::FleetSunk : timedOut ? MatchEnding::TimedOut : MatchEnding::Unknown;
    }
    return MatchEndingText(youWin, ending);
}

void GamePlayController::HideLeftovers() {
    for (auto* box : Boxes) {
        SetShown(box, false);
    }
    if (EndGameScreen != nullptr) {
        EndGameScreen->Object().SetActive(false);
    }
}

void GamePlayController::ResetAndDisconnectGame() {
    givenUp_ = false;
    pendingResult_.reset();
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->Disconnect();
    }
    ResetScreen();
}

void GamePlayController::LeaveGivenUpMatch() {
    ResetScreen();
    // A match given up while the connection was lost is given up by the session manager on a
    // connection it makes, perhaps a search's: its result only brings the points, and nothing here
    // waits for it.
    givenUp_ = multiplayerGameManager == nullptr || !multiplayerGameManager->GivingUpAfterLoss();
}

void GamePlayController::ResetScreen() {
    HideLeftovers();
    SetShown(MessageDisconnected, false);
    HideConnectionNotices();
    gameBoard->Reset();
    miniBoard->Reset();
    Avatar2->Reset();
    Avatar1->Reset();
    if (chat != nullptr) {
        chat->Reset();
    }
    SetShown(ReadyButton, true);
    SetShown(ShuffleButton, true);
    timerIndicator->StopCountdown();
    canMyAvatarPlaySound = true;
    canOpponentAvatarPlaySound = true;
    usersTurn_ = false;
    shotSent_ = false;
    awaitedShot_.reset();
    myShotsShown_ = 0;
    shipsSunkByUser_ = 0;
    shipsSunkByOpponent_ = 0;
    endWord_.clear();
    if (matchStatus != nullptr) {
        matchStatus->Clear();
    }
    SetShown(GridBlocker, false);
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->Pause(std::string(LevelMusic));
    }
}

void GamePlayController::onPlayAgain() {
    ResetAndDisconnectGame();
    // The lobby is brought up before the search begins, because onDisconnect tells a lost search
    // from a lost match by whether LoggedInScreen is active.
    NavigateToLobby();
    if (loggedIncontroller != nullptr) {
        loggedIncontroller->onRandomOpponentClicked();
    }
}

void GamePlayController::onCancelClicked() {
    ResetAndDisconnectGame();
    NavigateToLobby();
}

void GamePlayController::onDisconnectedClickedOk() {
    // The message is hidden here because the reset does not touch it, and it would otherwise still
    // be set in the next match.
    SetShown(MessageDisconnected, false);
    ResetAndDisconnectGame();
    NavigateToLobby();
}

void GamePlayController::NavigateToLobby() {
    if (LoggedInScreen == nullptr || MatchScreen == nullptr) {
        throw std::logic_error("GamePlayController needs the lobby's and the match screen's sections");
    }
    NavigationMain::ReturnTo(*LoggedInScreen, *MatchScreen, false, "");
}

void GamePlayController::PlayEffect(std::string_view soundName) {
    if (replaying_) {
        return;
    }
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->PlayOneTimeSoundEffect(std::string(soundName), false, true);
    }
}

// For actions that cannot proceed without a session, such as placing ships or shooting; code that
// can do without one tests the pointer itself.
MultiplayerGameManager& GamePlayController::Session() const {
    if (multiplayerGameManager == nullptr) {
        throw std::logic_error("GamePlayController has no session manager");
    }
    return *multiplayerGameManager;
}

Services* GamePlayController::User() const {
    return services;
}

} // namespace bf
