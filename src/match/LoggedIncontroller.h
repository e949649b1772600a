#pragma once

#include "net/LobbyEvents.h"
#include "platform/Component.h"
#include "platform/Routine.h"

#include <string>
#include <vector>

namespace bf {

class BasicAvatar;
class BasicProgressbar;
class BasicRankIcon;
class GameObject;
class MultiplayerGameManager;
class Services;
class StartingMatchController;
class TextDisplay;
class UpdateRequired;
struct RankPointsRange;

// The lobby: shows the user's avatar, points and rank, starts and stops the search for an opponent,
// leads to the settings, leaderboard and avatar screens and back to the login screen, and takes the
// game server's session notices. The component sits on the lobby's own section. Registers the
// button messages named after its handlers ("onRandomOpponentClicked", "onStopSearching",
// "onSessionExpiredClickedOk", "onServerUnreachableClickedOk", "onLogoutClicked", "onSettingsClicked",
// "onLeaderboardClicked", "onChangeProfileClicked").
class LoggedIncontroller : public Component, public LobbyEvents {
public:
    // The pause between showing the search modal and connecting, in seconds.
    static constexpr double ConnectDelaySeconds = 0.1;

    LoggedIncontroller();

    // Screens the lobby leads to; set up by the scene.
    GameObject* LeaderboardSection = nullptr;
    StartingMatchController* StartingMatchSection = nullptr;
    GameObject* SettingsSection = nullptr;
    GameObject* LoginSection = nullptr;
    // The session manager; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    // The modal shown while an opponent is sought; set up by the scene.
    GameObject* SearchGameModal = nullptr;
    // The upgrade screen; set up by the scene.
    UpdateRequired* updateRequiredScreen = nullptr;
    // The user's rank icon, avatar, progress within the rank and points; set up by the scene.
    BasicRankIcon* myRank = nullptr;
    BasicAvatar* myAvatar = nullptr;
    BasicProgressbar* myProgressbar = nullptr;
    TextDisplay* myPoints = nullptr;
    // Who is signed in: the user name, the rank's name and the way to the next rank under the bar;
    // set up by the scene.
    TextDisplay* myUsername = nullptr;
    TextDisplay* myRankName = nullptr;
    TextDisplay* myProgressText = nullptr;
    // The signed-in user's avatar and points; set up by the scene.
    Services* services = nullptr;
    // The avatar selection screen; set up by the scene.
    GameObject* ChangeAvatarSection = nullptr;
    // The message shown when the game server reports an expired session; set up by the scene.
    GameObject* SessionExpiredMessage = nullptr;
    // The message shown when a search cannot reach the game server; set up by the scene.
    GameObject* ServerUnreachableMessage = nullptr;

    // Shows the search modal and starts the connecting routine.
    void onRandomOpponentClicked();
    // Hides the search modal, ends a connecting routine that has not connected yet, sends the
    // cancel and closes the connection.
    void onStopSearching();
    // The connection was lost while searching: the search ends as if stopped, with a log line.
    void onSearchLost(const std::string& error);
    // Leaves the lobby for the "match found" screen.
    void onMatchFound(const std::vector<std::string>& arguments) override;
    // Shows the upgrade screen over whatever is shown.
    void onUpgradeNeeded(const std::string& url) override;
    // Shows the expired-session message and stops the search.
    void onSessionExpired() override;
    // Hides the expired-session message and starts a new history at the login screen.
    void onSessionExpiredClickedOk();
    // Hides the message that the game server could not be reached.
    void onServerUnreachableClickedOk();
    // Forgets the remembered credentials and starts a new history at the login screen, so that
    // nothing leads back into the account.
    void onLogoutClicked();
    // Navigate to the settings, leaderboard and avatar screens.
    void onSettingsClicked();
    void onLeaderboardClicked();
    void onChangeProfileClicked();

    // Sets the progress bar to how far the points have come within the rank's range, in whole
    // percent (0 for a range without width).
    void setProgress(int points, const RankPointsRange& range);

    // Waits ConnectDelaySeconds, connects (on a worker thread, frames running meanwhile) and
    // authenticates, then asks for a match; a failed connection is logged and leaves the modal up.
    Routine<> startConnecting();

    // Shows the signed-in user's avatar, points, rank and progress within the rank, as they are now.
    void ShowUser();

protected:
    // Shows the user (ShowUser) each time the lobby shows.
    void OnShown() override;

private:
    void StartOverAtLogin();
    void Navigate(GameObject* target, bool showHeader, const std::string& title);
};

} // namespace bf
