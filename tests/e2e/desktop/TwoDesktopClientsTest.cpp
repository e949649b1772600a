// Two desktop programs (brinefleet, in X windows under Xvfb) against the server program, clicked
// through a match by xdotool at the pixels where the scene's own layout puts each control.

#include "account/Services.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "e2e/desktop/DesktopClient.h"
#include "e2e/desktop/XvfbDisplay.h"
#include "screens/LoginController.h"
#include "server/support/TempFolder.h"
#include "ui/GenericButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace bf::e2e {
namespace {

// Where the desktop window shows each control: the same scene laid out headless for a screen the
// size of the window, so a change of layout moves the clicks with it.
class WindowLayout {
public:
    WindowLayout()
        : scene_(Screen{DesktopClient::Width,
                        DesktopClient::Height,
                        {0, 0, DesktopClient::Width, DesktopClient::Height},
                        96}) {}

    Vector2 At(const GameObject& object) const { return scene_.engine.ScreenPointOf(object); }
    GameScene& Scene() { return *scene_.client; }

private:
    HeadlessPlayer scene_;
};

class TwoDesktopClients : public testing::Test {
protected:
    TwoDesktopClients()
        : server(std::make_unique<ServerProcess>(folder.Path() / "server", ServerArguments())) {}

    // A killed client's seat is held briefly, so that its opponent's win comes soon.
    static std::vector<std::string> ServerArguments() {
        return {"--bots", "0", "--concurrent-hashes", "2", "--reconnect-seconds", "2"};
    }

    std::unique_ptr<DesktopClient> Start(const std::string& name, int windowX) {
        return std::make_unique<DesktopClient>(
            folder.Path() / name, server->ClientConfig(),
            std::vector<std::string>{"app.profile=" + Profile(name, folder),
                                     "social.google.token=dev:" + name},
            windowX);
    }

    // A profile of its own for each server the test starts: the keyring is shared by the whole test
    // run, and a sign-in remembered for an earlier server would fail on a new one (and say so in the
    // login screen's error box) before the test reaches the provider's button.
    static std::string Profile(const std::string& name, const bfs::TempFolder& serverFolder) {
        return name + "-" + serverFolder.Path().filename().string();
    }

    std::string Logs() const {
        return "--- server\n" + server->Output() + "--- ann\n" + (ann ? ann->Log() : "") + "--- bob\n" +
               (bob ? bob->Log() : "");
    }

    // Opens the login screen and signs in through the development provider, claiming the name.
    void SignInWithTheProvider(DesktopClient& client, const std::string& name) {
        auto& scene = layout.Scene();
        ASSERT_TRUE(
            client.ClickAndSee(layout.At(scene.Start->MultiPlayerButton.Object()), "RegisterDeviceImpl=>"))
            << Logs();
        // A token remembered under this profile by an earlier case is one this server never issued:
        // the login screen says so, and OK closes its box.
        if (client.LogCount(LoginController::TokenSignInLine) > 0) {
            ASSERT_TRUE(client.WaitForLog("loginViaTokenImpl=>")) << Logs();
            ASSERT_TRUE(client.ClickUntilSeen(layout.At(scene.Login->LoginError.ok.Object()),
                                              "onLoginErrorOkClicked"))
                << Logs();
        }
        auto& google = scene.Login->Providers[1];
        ASSERT_TRUE(client.ClickAndSee(layout.At(google.press.Object()), "usernameNeeded\":true")) << Logs();
        ASSERT_TRUE(client.ClickAndSee(layout.At(google.claimName.object), "activated")) << Logs();
        client.Type(name);
        ASSERT_TRUE(client.ClickAndSee(layout.At(google.claimButton.Object()), "[ClaimButton]")) << Logs();
        ASSERT_TRUE(client.WaitForLog("\"usernameNeeded\":false")) << Logs();
    }

    // Clicks the lobby's search until the lobby shows and takes the click.
    void Search(DesktopClient& client) {
        ASSERT_TRUE(client.ClickUntilSeen(layout.At(layout.Scene().Lobby->randomOpponentButton.Object()),
                                          "[RandomOpponentButton]"))
            << Logs();
    }

    static constexpr const char* AnnPassword = "ann-Secret-4431";

    XvfbDisplay display;
    bfs::TempFolder folder{"brinefleet-e2e-desktop"};
    std::unique_ptr<ServerProcess> server;
    WindowLayout layout;
    std::unique_ptr<DesktopClient> ann;
    std::unique_ptr<DesktopClient> bob;
};

// Ann signs up with the registration form and signs in with her password; Bob signs in through the
// development provider and claims his name. Both search, meet and lay their fleets, the first to
// shoot shoots once, then Bob's program is killed with SIGKILL. Ann's window shows the win, and the account
// service's leaderboard holds the points of both.
TEST_F(TwoDesktopClients, OneKilledMidMatchLeavesTheOtherTheWinWithItsPointsStored) {
    ann = Start("Ann", 0);
    bob = Start("Bob", DesktopClient::Width + 20);
    auto& scene = layout.Scene();
    auto& login = *scene.Login;
    for (auto* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(
            client->ClickAndSee(layout.At(scene.Start->MultiPlayerButton.Object()), "RegisterDeviceImpl=>"))
            << Logs();
    }

    ASSERT_TRUE(ann->ClickAndSee(layout.At(login.CreateAccountButton.Object()), "[CreateAccountButton]"))
        << Logs();
    const std::pair<const LoginScreensBuilder::Field*, std::string> form[] = {
        {&login.RegisterUsername, "Ann"},
        {&login.RegisterEmail, "ann@example.com"},
        {&login.RegisterPassword, AnnPassword}};
    // A field says when it takes the keyboard; typing waits for that.
    for (const auto& [field, text] : form) {
        ASSERT_TRUE(ann->ClickUntilSeen(layout.At(field->object), "activated")) << Logs();
        ann->Type(text);
    }
    ASSERT_TRUE(ann->ClickAndSee(layout.At(login.RegisterButton.Object()), "registerUserImpl=>")) << Logs();
    ann->Click(layout.At(login.Success.ok.Object()));
    ASSERT_TRUE(ann->ClickAndSee(layout.At(login.Username.object), "activated")) << Logs();
    ann->Type("ann@example.com");
    ASSERT_TRUE(ann->ClickAndSee(layout.At(login.Password.object), "activated")) << Logs();
    ann->Type(AnnPassword);
    ASSERT_TRUE(ann->ClickAndSee(layout.At(login.LoginButton.Object()), "[LoginButton]")) << Logs();

    auto& google = login.Providers[1];
    ASSERT_TRUE(bob->ClickAndSee(layout.At(google.press.Object()), "usernameNeeded\":true")) << Logs();
    ASSERT_TRUE(bob->ClickAndSee(layout.At(google.claimName.object), "activated")) << Logs();
    bob->Type("Bob");
    ASSERT_TRUE(bob->ClickAndSee(layout.At(google.claimButton.Object()), "[ClaimButton]")) << Logs();
    ASSERT_TRUE(ann->WaitForLog("HttpsServicesOnOnLogin success: true")) << Logs();
    ASSERT_TRUE(bob->WaitForLog("\"usernameNeeded\":false")) << Logs();

    auto& match = *scene.Match;
    for (auto* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(client->ClickUntilSeen(layout.At(scene.Lobby->randomOpponentButton.Object()),
                                           "[RandomOpponentButton]"))
            << Logs();
    }
    for (auto* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(client->WaitForLog("COMMAND MATCH_FOUND")) << Logs();
    }
    // The match screen opens a few seconds after the match-found screen.
    for (auto* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(client->ClickUntilSeen(layout.At(match.readyButton.Object()), "[ReadyButton]")) << Logs();
    }
    for (auto* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(client->WaitForLog("COMMAND SHOOTING_STARTS")) << Logs();
    }
    // Whoever shoots first takes one shot, then Bob's program dies without a word.
    auto* first = ann->LogCount("COMMAND SHOOTING_STARTS YOU_FIRST") > 0 ? ann.get() : bob.get();
    ASSERT_TRUE(first->ClickAndSee(layout.At(*match.board.cells[44]), "COMMAND MY_SHOT_RESULT")) << Logs();
    bob->Kill();

    ASSERT_TRUE(ann->WaitForLog("COMMAND GAME_RESULT")) << Logs();

    // The store holds the result: the leaderboard, as a third player fetches it, lists Ann with the
    // points her window shows and Bob with his loss.
    HeadlessPlayer referee;
    referee.UseClientConfig(server->ClientConfig());
    ASSERT_TRUE(referee.SignUpAndSignIn("Referee", "referee@example.com", "referee-Secret-5521")) << Logs();
    referee.client->AccountService.getLeaderboard();
    ASSERT_TRUE(referee.SettleRequests());
    std::map<std::string, int> board;
    for (const auto& row : referee.client->AccountService.leaderBoardItemsList) {
        board[row.username.value_or("")] = row.points;
    }
    EXPECT_GT(board["Ann"], 1000);
    EXPECT_LT(board["Bob"], 1000);
    EXPECT_EQ(ann->LogCount("myNewPoints=" + std::to_string(board["Ann"]) + " "), 1u) << Logs();
    EXPECT_EQ(Logs().find(AnnPassword), std::string::npos);
}

// The server killed with SIGKILL while Ann searches alone, or mid-match once both shoot, then started
// again on the same ports with the same data. Each window ends usable the way the program shows it:
// the search simply ends, back in the lobby; the match screen says the connection was lost and its OK
// leads back to the lobby. From there both search again and meet in a new match.
TEST_F(TwoDesktopClients, TheServerKilledAndRestartedLeavesBothWindowsAbleToMeetAgain) {
    enum class Phase { Search, Shooting };
    auto& scene = layout.Scene();
    auto& match = *scene.Match;
    for (const Phase phase : {Phase::Search, Phase::Shooting}) {
        SCOPED_TRACE(phase == Phase::Search ? "search" : "shooting");
        bfs::TempFolder caseFolder{"brinefleet-e2e-desktop-kill"};
        server = std::make_unique<ServerProcess>(caseFolder.Path(), ServerArguments());
        ann = std::make_unique<DesktopClient>(
            caseFolder.Path() / "Ann", server->ClientConfig(),
            // With the server gone the attempts to take the match back fail: one second, then the box.
            std::vector<std::string>{"app.profile=" + Profile("Ann", caseFolder),
                                     "social.google.token=dev:Ann", "server.reconnect_seconds=1"},
            0);
        bob = std::make_unique<DesktopClient>(
            caseFolder.Path() / "Bob", server->ClientConfig(),
            // With the server gone the attempts to take the match back fail: one second, then the box.
            std::vector<std::string>{"app.profile=" + Profile("Bob", caseFolder),
                                     "social.google.token=dev:Bob", "server.reconnect_seconds=1"},
            DesktopClient::Width + 20);
        ASSERT_NO_FATAL_FAILURE(SignInWithTheProvider(*ann, "Ann"));
        ASSERT_NO_FATAL_FAILURE(SignInWithTheProvider(*bob, "Bob"));

        // The lobby holds a connection of its own: the search's is the next one.
        ASSERT_TRUE(ann->WaitForLog("NetworkClient: connected to")) << Logs();
        const std::size_t connections = ann->LogCount("NetworkClient: connected to");
        ASSERT_NO_FATAL_FAILURE(Search(*ann));
        if (phase == Phase::Search) {
            ASSERT_TRUE(ann->WaitForLog("NetworkClient: connected to", connections + 1)) << Logs();
        } else {
            ASSERT_NO_FATAL_FAILURE(Search(*bob));
            for (auto* client : {ann.get(), bob.get()}) {
                ASSERT_TRUE(client->WaitForLog("COMMAND MATCH_FOUND")) << Logs();
            }
            for (auto* client : {ann.get(), bob.get()}) {
                ASSERT_TRUE(client->ClickUntilSeen(layout.At(match.readyButton.Object()), "[ReadyButton]"))
                    << Logs();
            }
            for (auto* client : {ann.get(), bob.get()}) {
                ASSERT_TRUE(client->WaitForLog("COMMAND SHOOTING_STARTS")) << Logs();
            }
        }

        server->Kill();
        if (phase == Phase::Search) {
            ASSERT_TRUE(ann->WaitForLog("lost during the search")) << Logs();
        } else {
            // Both are told, and OK on the message takes each back to the lobby.
            for (auto* client : {ann.get(), bob.get()}) {
                ASSERT_TRUE(client->WaitForLog("NetworkClient: connection lost")) << Logs();
                ASSERT_TRUE(client->ClickUntilSeen(layout.At(match.disconnectedOkButton.Object()),
                                                   "onDisconnectedClickedOk"))
                    << Logs();
            }
        }

        const int gamePort = server->GamePort();
        const int accountPort = server->AccountPort();
        server = std::make_unique<ServerProcess>(caseFolder.Path(), ServerArguments(), gamePort, accountPort);
        // Both have met as often before (none or once); each meets once more.
        const std::size_t found = ann->LogCount("COMMAND MATCH_FOUND");
        ASSERT_NO_FATAL_FAILURE(Search(*ann));
        ASSERT_NO_FATAL_FAILURE(Search(*bob));
        for (auto* client : {ann.get(), bob.get()}) {
            ASSERT_TRUE(client->WaitForLog("COMMAND MATCH_FOUND", found + 1)) << Logs();
        }
        ann.reset();
        bob.reset();
    }
}

// The cells (X + 10 * Y) of the fleet in the last "SHIPS_PLACED" line of a program's log.
std::vector<int> FleetCellsInLog(const std::string& log) {
    const std::string word = "COMMAND SHIPS_PLACED ";
    const auto at = log.rfind(word);
    std::vector<int> cells;
    if (at == std::string::npos) {
        return cells;
    }
    std::istringstream fields(log.substr(at + word.size(), log.find('\n', at) - at - word.size()));
    int size = 0;
    int x = 0;
    int y = 0;
    std::string horizontal;
    while (fields >> size >> x >> y >> horizontal) {
        for (int i = 0; i < size; ++i) {
            cells.push_back(horizontal == "True" ? x + i + 10 * y : x + 10 * (y + i));
        }
    }
    return cells;
}

// Bob's desktop program is killed with SIGKILL mid-match and started again within the window, on
// the same profile: it signs in as usual (its remembered sign-in), is taken straight into the match
// with the shots so far, and the match is clicked to its end in the restarted window. Ann is a whole
// client in the test program.
TEST_F(TwoDesktopClients, OneKilledMidMatchAndStartedAgainSignsInAndTakesItsSeatBack) {
    bfs::TempFolder caseFolder{"brinefleet-e2e-desktop-restart"};
    server = std::make_unique<ServerProcess>(
        caseFolder.Path(),
        std::vector<std::string>{"--bots", "0", "--concurrent-hashes", "2", "--reconnect-seconds", "30"});
    const std::vector<std::string> sets = {"app.profile=" + Profile("Bob", caseFolder),
                                           "social.google.token=dev:Bob"};
    bob = std::make_unique<DesktopClient>(caseFolder.Path() / "Bob", server->ClientConfig(), sets, 0);
    ASSERT_NO_FATAL_FAILURE(SignInWithTheProvider(*bob, "Bob"));
    HeadlessPlayer annPlayer;
    annPlayer.UseClientConfig(server->ClientConfig());
    ASSERT_TRUE(annPlayer.SignUpAndSignIn("Ann", "ann@example.com", AnnPassword)) << Logs();
    auto& scene = layout.Scene();
    auto& match = *scene.Match;

    ASSERT_NO_FATAL_FAILURE(Search(*bob));
    annPlayer.Tap(annPlayer.client->Lobby->randomOpponentButton.Object());
    ASSERT_TRUE(annPlayer.StepUntil([&] { return annPlayer.client->Match->section.ActiveInHierarchy(); }))
        << Logs();
    annPlayer.Tap(annPlayer.client->Match->readyButton.Object());
    ASSERT_TRUE(bob->ClickUntilSeen(layout.At(match.readyButton.Object()), "[ReadyButton]")) << Logs();
    ASSERT_TRUE(bob->WaitForLog("COMMAND SHOOTING_STARTS")) << Logs();
    const bool bobFirst = bob->LogCount("SHOOTING_STARTS YOU_FIRST") > 0;
    const auto annFleet = annPlayer.FleetCells();
    std::vector<int> water;
    for (int cell = 0; cell < 100; ++cell) {
        if (std::find(annFleet.begin(), annFleet.end(), cell) == annFleet.end()) {
            water.push_back(cell);
        }
    }
    std::size_t bobShots = 0;
    // Bob's turn, as Ann's screen counts the shots: Bob clicks the next water cell until Ann sees
    // the shot (a click while his window still settles does nothing).
    const auto bobsTurn = [&] {
        const auto mine = annPlayer.LogCount("COMMAND MY_SHOT_RESULT");
        const auto his = annPlayer.LogCount("COMMAND OPPONENT_SHOT_RESULT");
        return bobFirst ? mine == his : mine > his;
    };
    // (Ann's last hit may end the match before her screen shows the result: then nothing is due.)
    const auto bobShoots = [&] {
        const auto his = annPlayer.LogCount("COMMAND OPPONENT_SHOT_RESULT");
        const auto answered = [&] {
            return annPlayer.LogCount("COMMAND OPPONENT_SHOT_RESULT") > his || annPlayer.Finished();
        };
        for (int click = 0; click < 20; ++click) {
            if (annPlayer.Finished()) {
                return true;
            }
            bob->Click(layout.At(*match.board.cells[static_cast<std::size_t>(water[bobShots])]));
            if (annPlayer.StepUntil(answered, 0.5)) {
                ++bobShots;
                return true;
            }
        }
        return false;
    };
    // One shot each, then Bob's program dies without a word.
    ASSERT_TRUE(annPlayer.StepUntil([&] { return annPlayer.MyTurn() || bobFirst; })) << Logs();
    for (int shot = 0; shot < 2; ++shot) {
        if (bobsTurn()) {
            ASSERT_TRUE(bobShoots()) << Logs();
        } else {
            ASSERT_TRUE(annPlayer.StepUntil([&] { return annPlayer.MyTurn(); })) << Logs();
            annPlayer.ShootNext();
        }
    }
    const auto bobFleet = FleetCellsInLog(bob->Log());
    ASSERT_EQ(bobFleet.size(), 14u) << Logs();
    bob->Kill();
    auto* banner = annPlayer.client->Match->section.Find("OpponentAwayBanner");
    ASSERT_TRUE(annPlayer.StepUntil([&] { return banner->ActiveInHierarchy(); })) << Logs();

    // Started again on the same profile: the start screen, the remembered sign-in, the match.
    bob = std::make_unique<DesktopClient>(caseFolder.Path() / "Bob", server->ClientConfig(), sets, 0);
    ASSERT_TRUE(
        bob->ClickAndSee(layout.At(scene.Start->MultiPlayerButton.Object()), "The match was taken back", 20))
        << Logs();
    EXPECT_EQ(bob->LogCount("COMMAND RESUME_SHOT "), 2u) << "both shots so far";
    ASSERT_TRUE(annPlayer.StepUntil([&] { return !banner->ActiveInHierarchy(); })) << Logs();

    // Ann sinks Bob's fleet; Bob shoots the water in his turns, in the restarted window.
    annPlayer.shotOrder = bobFleet;
    annPlayer.RestartShots();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!annPlayer.Finished()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << Logs();
        if (annPlayer.MyTurn()) {
            annPlayer.ShootNext();
        } else if (bobsTurn()) {
            ASSERT_TRUE(bobShoots()) << Logs();
        } else {
            annPlayer.StepUntil([] { return true; });
            annPlayer.engine.Step();
        }
    }
    EXPECT_EQ(annPlayer.client->AccountService.myPoints, 1016);
    ASSERT_TRUE(bob->WaitForLog("COMMAND GAME_RESULT")) << Logs();
    EXPECT_EQ(bob->LogCount("myNewPoints=984 "), 1u) << Logs();
}

} // namespace
} // namespace bf::e2e
