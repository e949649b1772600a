#include "match/LoggedIncontroller.h"

#include "account/Services.h"
#include "match/StartingMatchController.h"
#include "match/UpdateRequired.h"
#include "net/MultiplayerGameManager.h"
#include "platform/CredentialStore.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/Translation.h"
#include "sound/SoundManager.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"
#include "ui/NavigationMain.h"
#include "ui/RankNames.h"
#include "ui/RankPointsRange.h"

#include <exception>
#include <stdexcept>

namespace bf {

LoggedIncontroller::LoggedIncontroller() {
    OnMessage("onRandomOpponentClicked", [this] { onRandomOpponentClicked(); });
    OnMessage("onStopSearching", [this] { onStopSearching(); });
    OnMessage("onServerUnreachableClickedOk", [this] { onServerUnreachableClickedOk(); });
    OnMessage("onSessionExpiredClickedOk", [this] { onSessionExpiredClickedOk(); });
    OnMessage("onLogoutClicked", [this] { onLogoutClicked(); });
    OnMessage("onSettingsClicked", [this] { onSettingsClicked(); });
    OnMessage("onLeaderboardClicked", [this] { onLeaderboardClicked(); });
    OnMessage("onChangeProfileClicked", [this] { onChangeProfileClicked(); });
}

void LoggedIncontroller::OnShown() {
    ShowUser();
}

void LoggedIncontroller::ShowUser() {
    const Services* user = services;
    if (user == nullptr) {
        GetLog().Write("Lobby shown without a signed-in user");
        return;
    }
    // A match the client was closed in (it crashed or was killed) may still be held by the server:
    // it is taken back straight away.
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->LookForHeldMatch();
    }
    const int points = user->myPoints;
    if (myAvatar != nullptr) {
        myAvatar->SetAvatar(user->myAvatar);
    }
    if (myPoints != nullptr) {
        myPoints->SetText(
            Fill(TrN("{points} point", "{points} points", static_cast<unsigned long>(std::max(points, 0))),
                 {{"points", std::to_string(points)}}));
    }
    if (myUsername != nullptr) {
        myUsername->SetText(user->myUsername.value_or(""));
    }
    if (myRank != nullptr) {
        myRank->SetRank(points);
        const auto range = myRank->GetCurrentRange(points);
        setProgress(points, range);
        if (myRankName != nullptr) {
            myRankName->SetText(std::string(RankNames::Of(range.RankIndex)));
        }
        if (myProgressText != nullptr) {
            myProgressText->SetText(RankNames::ProgressText(points, range));
        }
    }
}

void LoggedIncontroller::setProgress(int points, const RankPointsRange& range) {
    if (myProgressbar != nullptr) {
        // Truncated toward zero, 0 for an empty range; computed wide so that no points overflow it.
        myProgressbar->SetProgress(range.ProgressPercent(points));
    }
}

void LoggedIncontroller::onRandomOpponentClicked() {
    SetShown(SearchGameModal, true);
    // A connection still open (a given-up match waiting for its result) ends here, with whatever it
    // left queued, so that nothing of it reaches the new search.
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->Disconnect();
    }
    // The lobby runs no other routine: this leaves at most one search waiting to connect.
    StopAllRoutines();
    StartRoutine(startConnecting());
}

Routine<> LoggedIncontroller::startConnecting() {
    co_await WaitSeconds{ConnectDelaySeconds};
    if (multiplayerGameManager == nullptr) {
        GetLog().Write("Cannot search for a match: no session manager");
        co_return;
    }
    try {
        // The connection is made on a worker thread; frames go on meanwhile, and stopping the
        // search ends this routine, which abandons the attempt.
        co_await multiplayerGameManager->ConnectInBackground();
    } catch (const std::exception& error) {
        GetLog().Write(std::string("Could not connect to the game server: ") + error.what());
        // A search box left up would wait for a match that cannot come.
        SetShown(SearchGameModal, false);
        SetShown(ServerUnreachableMessage, true);
        co_return;
    }
    multiplayerGameManager->FindMatch();
}

void LoggedIncontroller::onStopSearching() {
    // A search still in its first moments ends here, before it connects or sends anything.
    StopAllRoutines();
    SetShown(SearchGameModal, false);
    if (multiplayerGameManager != nullptr) {
        // The cancel comes first because Disconnect closes the connection it would travel on. Both
        // calls are made however far the routine got, so they can also run before a connection
        // exists.
        multiplayerGameManager->CancelFindMatch();
        multiplayerGameManager->Disconnect();
    }
}

void LoggedIncontroller::onSearchLost(const std::string& error) {
    GetLog().Write("The connection to the game server was lost during the search: " + error);
    onStopSearching();
}

void LoggedIncontroller::onMatchFound(const std::vector<std::string>& arguments) {
    std::string line;
    // Logs at most the first three arguments, separated by single spaces: "a", "b", "c", "d" gives
    // "a b c", and an empty list gives an empty line.
    for (std::size_t i = 0; i < arguments.size() && i < 3; ++i) {
        line += (i == 0 ? "" : " ") + arguments[i];
    }
    GetLog().Write(line);
    SetShown(SearchGameModal, false);
    // The sound is optional: without a manager the next screen opens silently.
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->PlayOneTimeSoundEffect("found_game", false, false);
    }
    // An unset section is passed on as null, so that Navigate reports it with its exception
    // instead of Object() being called on a null pointer here.
    Navigate(StartingMatchSection != nullptr ? &StartingMatchSection->Object() : nullptr, false, "");
}

void LoggedIncontroller::onUpgradeNeeded(const std::string& url) {
    GetLog().Write("onUpgradeNeeded !!!!! " + url);
    if (updateRequiredScreen == nullptr) {
        throw std::logic_error("lobby without an upgrade screen");
    }
    updateRequiredScreen->Show(url);
}

void LoggedIncontroller::onSessionExpired() {
    // The lobby stays on screen behind the message; the move to the login screen waits for
    // onSessionExpiredClickedOk.
    SetShown(SessionExpiredMessage, true);
    onStopSearching();
}

void LoggedIncontroller::onServerUnreachableClickedOk() {
    SetShown(ServerUnreachableMessage, false);
}

void LoggedIncontroller::onSessionExpiredClickedOk() {
    SetShown(SessionExpiredMessage, false);
    StartOverAtLogin();
}

void LoggedIncontroller::onLogoutClicked() {
    // The keys of the remembered user name, password and login token; "Sound" and "device_id" stay.
    auto& platform = GetPlatform();
    platform.settings.SetString("username", "");
    platform.credentials.Set("password", "");
    platform.credentials.Set("loginToken", "");
    platform.settings.Save();
    StartOverAtLogin();
}

void LoggedIncontroller::StartOverAtLogin() {
    if (LoginSection == nullptr) {
        throw std::logic_error("lobby navigation target not set up");
    }
    // Nothing leads back from the login screen into the account just left.
    NavigationMain::StartAt(*LoginSection, Object(), false, "");
}

void LoggedIncontroller::onSettingsClicked() {
    Navigate(SettingsSection, true, N_("Settings"));
}

void LoggedIncontroller::onLeaderboardClicked() {
    Navigate(LeaderboardSection, true, N_("Top Scores"));
}

void LoggedIncontroller::onChangeProfileClicked() {
    Navigate(ChangeAvatarSection, true, N_("Avatar Select"));
}

void LoggedIncontroller::Navigate(GameObject* target, bool showHeader, const std::string& title) {
    if (target == nullptr) {
        throw std::logic_error("lobby navigation target not set up");
    }
    // Object() is the lobby's own section, the one being left. The target is dereferenced here,
    // hence the null check above.
    NavigationMain::NavigateTo(*target, Object(), showHeader, title);
}

} // namespace bf
