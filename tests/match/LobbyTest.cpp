/*
 * Runs the lobby on a headless engine against a loopback server and checks what the player sees,
 * what the server reads and what is saved. The fixture builds the screens, links them by pointer
 * and steps one frame. A test then calls the lobby's click handlers, steps the engine so that
 * routines and received lines are handled, and looks at which sections are active. Searches go
 * from the lobby through the session manager to the server, whose replies come back as lines and
 * switch the screens. Two clocks matter here: engine time moves with the Step calls, while waits
 * on the server side have their own timeouts.
 */
#include "account/Services.h"
#include "match/LoggedIncontroller.h"
#include "match/StartingMatchController.h"
#include "match/UpdateRequired.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/SoundManager.h"
#include "support/ClientStatics.h"
#include "support/GatedTlsPeer.h"
#include "support/LobbyTestSession.h"
#include "support/SilentTcpListener.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/RankPointsRange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace bf {
namespace {

using namespace std::chrono_literals;

// Makes a top-level screen in the given state. The messages that belong to the lobby are not made
// this way, since they must be children of the lobby's own object.
GameObject& Section(Scene& scene, const std::string& name, bool visible) {
    auto& section = scene.CreateObject(name);
    section.SetActive(visible);
    return section;
}

// The lobby and the screens it leads to, wired to a session manager that talks to a loopback game
// server, with the navigation and its header and a sound manager that knows "found_game".
class LobbyTest : public testing::Test {
protected:
    // The body runs after the member initialisers below, so every object and component it links
    // already exists. Statics outlive a fixture, so they are reset before this one registers its
    // own objects.
    LobbyTest() {
        test::ResetClientStatics();
        header.TextField = &header.Object().AddComponent<TextDisplay>("");
        header.Object().SetActive(false);
        navigation.AddComponent<NavigationMain>().Header = &header;
        auto& sound = engine.scene.CreateObject("SoundManager").AddComponent<SoundManager>();
        sound.SoundEffects.push_back({"found_game", "found_game_clip", 1});

        lobby.multiplayerGameManager = &session.manager;
        lobby.services = &session.services;
        lobby.SearchGameModal = &modal;
        lobby.SessionExpiredMessage = &expired;
        lobby.ServerUnreachableMessage = &unreachable;
        lobby.LoginSection = &login;
        lobby.SettingsSection = &settings;
        lobby.LeaderboardSection = &leaderboard;
        lobby.ChangeAvatarSection = &avatars;
        lobby.StartingMatchSection = &starting;
        lobby.updateRequiredScreen = &update;
        starting.multiplayerGameManager = &session.manager;
        starting.GamePlaySection = &gamePlay;
        starting.EnemyUsername = &startingSection.CreateChild("Name").AddComponent<TextDisplay>("");
        starting.EnemyPoints = &startingSection.CreateChild("Points").AddComponent<TextDisplay>("");
        lobby.myAvatar = &BasicAvatar::AddTo(lobbySection.CreateChild("MyAvatar"), {1, 1}, 0);
        lobby.myRank = &BasicRankIcon::AddTo(lobbySection.CreateChild("MyRank"), {1, 1}, 0);
        lobby.myPoints = &lobbySection.CreateChild("MyPoints").AddComponent<TextDisplay>("");
        auto& bar = lobbySection.CreateChild("Progress");
        // The fill is 200 units wide when full, so one percent of progress is 2 units. The width
        // checks in the tests rest on this.
        lobby.myProgressbar = &bar.AddComponent<BasicProgressbar>();
        lobby.myProgressbar->FillSprite =
            &bar.CreateChild("Fill").AddComponent<ImageDisplay>(Vector2{200, 10}, Colour{});
        starting.EnemAvatar = &BasicAvatar::AddTo(startingSection.CreateChild("EnemAvatar"), {1, 1}, 0);
        starting.EnemyRank = &BasicRankIcon::AddTo(startingSection.CreateChild("EnemyRank"), {1, 1}, 0);
        session.manager.loggedIncontroller = &lobby;
        // The first frame comes last, so that no component is stepped while its pointers are still
        // unset.
        engine.Step();
    }

    // Presses the search button and lets the connecting routine connect; returns the server's side
    // after it has read the AUTH and "FIND_MATCH" lines.
    std::shared_ptr<TlsTestServer::Connection> Search() {
        lobby.onRandomOpponentClicked();
        // 0.12 s is just past the tenth of a second that the lobby waits before it connects. The
        // result can be null, so callers assert on it before they use it.
        engine.StepSeconds(0.12);
        return session.AcceptSearch();
    }

    // The order of these members matters, because C++ initialises them as declared: the session
    // takes the engine, the sections need its scene, and the message boxes and components need
    // their section. Moving one above what it uses would read an uninitialised reference.
    HeadlessEngine engine;
    LobbyTestSession session{engine};
    GameObject& navigation = engine.scene.CreateObject("Navigation");
    NavigationHeader& header = navigation.CreateChild("Header").AddComponent<NavigationHeader>();
    GameObject& lobbySection = Section(engine.scene, "Lobby", true);
    LoggedIncontroller& lobby = lobbySection.AddComponent<LoggedIncontroller>();
    // The box is a child of the lobby with its own switch. ActiveSelf tells whether the box itself
    // is on, while ActiveInHierarchy also needs the lobby to be shown, so the tests choose between
    // them on purpose.
    GameObject& modal = [this]() -> GameObject& {
        auto& object = lobbySection.CreateChild("SearchGameModal");
        object.SetActive(false);
        return object;
    }();
    GameObject& expired = [this]() -> GameObject& {
        auto& object = lobbySection.CreateChild("SessionExpiredMessage");
        object.SetActive(false);
        return object;
    }();
    GameObject& unreachable = [this]() -> GameObject& {
        auto& object = lobbySection.CreateChild("ServerUnreachableMessage");
        object.SetActive(false);
        return object;
    }();
    GameObject& login = Section(engine.scene, "Login", false);
    GameObject& settings = Section(engine.scene, "Settings", false);
    GameObject& leaderboard = Section(engine.scene, "Leaderboard", false);
    GameObject& avatars = Section(engine.scene, "AvatarSelect", false);
    GameObject& startingSection = Section(engine.scene, "MatchFound", false);
    StartingMatchController& starting = startingSection.AddComponent<StartingMatchController>();
    GameObject& gamePlay = Section(engine.scene, "GamePlay", false);
    GameObject& updateSection = Section(engine.scene, "UpdateRequired", false);
    UpdateRequired& update = updateSection.AddComponent<UpdateRequired>();
};

// The index of the one active child of an object, or -1.
int Shown(const GameObject& object) {
    int shown = -1;
    for (std::size_t i = 0; i < object.Children().size(); ++i) {
        if (object.Children()[i]->ActiveSelf()) {
            // The first active child gives its index and a second one turns the result into -2,
            // where it stays. With children 1 and 3 active it goes from 1 to -2, so two icons
            // shown at once fail a check for either.
            shown = shown == -1 ? static_cast<int>(i) : -2;
        }
    }
    return shown;
}

TEST_F(LobbyTest, TheProgressBarShowsTheTruncatedPercentWithinTheRank) {
    struct Case {
        RankPointsRange range;
        int points;
        float width; // of 200
    };
    // The percent is the part of the range already covered, cut to a whole number: 299 in 100 to
    // 300 is 199 of 200, or 99.5, which becomes 99 and a width of 198. The last two cases are the
    // edges: a range of no length gives 0 instead of dividing by zero, and points below the range
    // give 0 instead of a negative width.
    for (const Case& c :
         {Case{{100, 300, 0}, 250, 150}, Case{{100, 300, 0}, 299, 198}, Case{{100, 300, 0}, 100, 0},
          Case{{100, 300, 0}, 300, 200}, Case{{500, 500, 0}, 500, 0}, Case{{500, 1100, 0}, 20, 0}}) {
        SCOPED_TRACE(c.points);
        lobby.setProgress(c.points, c.range);
        EXPECT_FLOAT_EQ(lobby.myProgressbar->FillSprite->Size().x, c.width);
    }
}

TEST_F(LobbyTest, WhenShownTheLobbyShowsTheUsersAvatarPointsRankAndProgress) {
    session.services.myAvatar = 4;
    session.services.myPoints = 1250;
    // The lobby is already active, so it is hidden first to make the next call a real change. The
    // values set above are taken over when it is shown again.
    lobbySection.SetActive(false);
    lobbySection.SetActive(true);
    EXPECT_EQ(Shown(lobby.myAvatar->Object()), 4);
    EXPECT_EQ(lobby.myPoints->Text(), "1250 points");
    EXPECT_EQ(Shown(lobby.myRank->Object()), 1) << "1100 to 1300";
    EXPECT_FLOAT_EQ(lobby.myProgressbar->FillSprite->Size().x, 150) << "75 percent of 200";

    session.services.myPoints = 2750;
    lobbySection.SetActive(false);
    lobbySection.SetActive(true);
    EXPECT_EQ(lobby.myPoints->Text(), "2750 points");
    EXPECT_EQ(Shown(lobby.myRank->Object()), 9);
    // A width of 100 is 50 percent, so 2750 lies about halfway through the range of the rank at
    // index 9.
    EXPECT_FLOAT_EQ(lobby.myProgressbar->FillSprite->Size().x, 100);
}

TEST_F(LobbyTest, ASearchConnectsAfterATenthAndAMatchLeadsThroughTheMatchFoundScreen) {
    lobby.onRandomOpponentClicked();
    EXPECT_TRUE(modal.ActiveInHierarchy());
    engine.StepFrames(5);
    // The pair of steps brackets the delay: five frames end before the tenth is over, and the 0.02
    // s that follow carry the engine past it.
    EXPECT_EQ(session.server.NextConnection(50ms), nullptr) << "no connection during the first tenth";
    engine.StepSeconds(0.02);
    auto peer = session.AcceptSearch();
    ASSERT_NE(peer, nullptr);

    // The fields are name, avatar, points. The name is URL-encoded: %C3%B6 is the UTF-8 form of ö
    // and the plus stands for a space, so the screen shows "Björn K" while the log keeps the raw
    // text. The rank is not sent but follows from the points: 1250 lies in 1100 to 1300, which is
    // index 1.
    peer->SendLine("MATCH_FOUND Bj%C3%B6rn+K 3 1250");
    ASSERT_TRUE(session.StepUntil([&] { return startingSection.ActiveInHierarchy(); }));
    EXPECT_FALSE(lobbySection.ActiveInHierarchy());
    EXPECT_FALSE(modal.ActiveSelf());
    EXPECT_FALSE(header.Object().ActiveSelf());
    EXPECT_TRUE(engine.platform.log.Contains("Bj%C3%B6rn+K 3 1250")) << "the name as received";
    const auto sounds = engine.platform.audio.EventsOf("oneshot");
    // Exactly one sound is required, and the assertion stops the test before an empty list is
    // indexed below.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].clip, "found_game_clip");
    EXPECT_EQ(starting.EnemyUsername->Text(), "Björn K");
    EXPECT_EQ(starting.EnemyPoints->Text(), "1250");
    EXPECT_EQ(Shown(starting.EnemAvatar->Object()), 3);
    EXPECT_EQ(Shown(starting.EnemyRank->Object()), 1);

    // The match found screen stays for three seconds: it is still up after 2.95 s and has given
    // way to the game after 3.05 s.
    engine.StepSeconds(2.95);
    EXPECT_TRUE(startingSection.ActiveInHierarchy());
    engine.StepSeconds(0.1);
    EXPECT_TRUE(gamePlay.ActiveInHierarchy());
    EXPECT_FALSE(startingSection.ActiveInHierarchy());
    EXPECT_FALSE(header.Object().ActiveSelf());
    EXPECT_FALSE(peer->WaitForPeerClose(50ms)) << "the connection stays open for the match";
}

TEST_F(LobbyTest, StoppingDuringTheFirstTenthEndsTheSearchBeforeItConnects) {
    lobby.onRandomOpponentClicked();
    engine.StepSeconds(0.05);
    lobby.onStopSearching();
    EXPECT_FALSE(modal.ActiveSelf());
    engine.StepSeconds(0.5);
    EXPECT_EQ(session.server.NextConnection(200ms), nullptr) << "nothing connected, nothing sent";
    // No routine is left, so the waiting search was really ended and is not merely idle.
    EXPECT_EQ(lobby.RoutineCount(), 0);

    // Pressed twice before the first connects: one search, one connection.
    lobby.onRandomOpponentClicked();
    engine.StepSeconds(0.05);
    lobby.onRandomOpponentClicked();
    // This runs past the tenth counted from either press, so a second search would have connected
    // by now. Accept takes the first connection, and the next check would find another one.
    engine.StepSeconds(0.2);
    ASSERT_NE(session.Accept(), nullptr);
    EXPECT_EQ(session.server.NextConnection(200ms), nullptr);
}

TEST_F(LobbyTest, StoppingASearchSendsTheCancelAndThenClosesTheConnection) {
    auto peer = Search();
    ASSERT_NE(peer, nullptr);
    lobby.onStopSearching();
    EXPECT_FALSE(modal.ActiveSelf());
    // The cancel must be written before the connection is closed, or the server would see only a
    // lost client. The fallback text makes a missing line show up as a readable mismatch.
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CANCEL_MATCHMAKING");
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobbySection.ActiveInHierarchy());
}

TEST_F(LobbyTest, AnExpiredSessionWhileSearchingStopsTheSearchAndWaitsForOkBeforeTheLogin) {
    // Stored beforehand so that the last check can tell an expired session from a logout, which
    // clears this token.
    engine.platform.credentials.Set("loginToken", "T0KEN");
    auto peer = Search();
    ASSERT_NE(peer, nullptr);
    peer->SendLine("SESSION_EXPIRED");
    ASSERT_TRUE(session.StepUntil([&] { return expired.ActiveInHierarchy(); }));
    EXPECT_FALSE(modal.ActiveSelf());
    // An expiry ends the search in the same way as the stop button: cancel first, then close.
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CANCEL_MATCHMAKING");
    EXPECT_TRUE(peer->WaitForPeerClose());
    engine.StepSeconds(1);
    EXPECT_TRUE(expired.ActiveInHierarchy()) << "the message waits for OK";

    lobby.onSessionExpiredClickedOk();
    EXPECT_FALSE(expired.ActiveSelf());
    EXPECT_TRUE(login.ActiveInHierarchy());
    EXPECT_FALSE(lobbySection.ActiveInHierarchy());
    EXPECT_FALSE(header.Object().ActiveSelf());
    EXPECT_EQ(engine.platform.credentials.Get("loginToken"), "T0KEN") << "remembered credentials stay";
}

TEST_F(LobbyTest, FramesRunOnWhileTheConnectionIsMadeAndAFailureIsLoggedWithinTheTimeLimit) {
    test::SilentTcpListener silent;
    // Port and time limit are set before the press, so that the attempt it starts uses them.
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(silent.Port()));
    engine.platform.configuration.Set(Configuration::ServerConnectTimeoutSeconds, "0.3");
    lobby.onRandomOpponentClicked();
    const auto start = std::chrono::steady_clock::now();
    auto longestFrame = std::chrono::steady_clock::duration::zero();
    // The loop ends at the log line or after five seconds, so a failure that never comes fails the
    // checks below instead of hanging the test.
    while (!engine.platform.log.Contains("Could not connect to the game server: ") &&
           std::chrono::steady_clock::now() - start < 5s) {
        const auto frameStart = std::chrono::steady_clock::now();
        engine.Step();
        longestFrame = std::max(longestFrame, std::chrono::steady_clock::now() - frameStart);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // A frame that waited for the connection would take its whole 0.3 s time limit; the margins
    // below that only keep a loaded machine's slow frames from failing the test.
    EXPECT_LT(longestFrame, 250ms) << "a frame waited for the connection";
    EXPECT_GE(waited, 250ms) << "the failure comes at the time limit";
    EXPECT_LT(waited, 4s);
    EXPECT_TRUE(engine.platform.log.Contains("Could not connect to the game server: "));
    // The search box closes and the lobby says why.
    EXPECT_FALSE(modal.ActiveSelf());
    EXPECT_TRUE(unreachable.ActiveSelf());
    EXPECT_EQ(session.manager.Client(), nullptr);
    lobby.onServerUnreachableClickedOk();
    EXPECT_FALSE(unreachable.ActiveSelf());
}

TEST_F(LobbyTest, StoppingWhileTheConnectionIsMadeAbandonsItBeforeItStands) {
    test::GatedTlsPeer gated;
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(gated.Port()));
    lobby.onRandomOpponentClicked();
    engine.StepSeconds(0.12);
    // The client must have reached the peer before the stop. Otherwise this would repeat the case
    // of a stop during the first tenth, where nothing has been connected yet.
    ASSERT_TRUE(gated.WaitForClient()) << "the search is connecting";
    lobby.onStopSearching();
    EXPECT_FALSE(modal.ActiveSelf());

    // The attempt gave up at the stop: when the server would go on, no session stands.
    gated.Open();
    EXPECT_FALSE(gated.ReceivedUntilClose()) << "a TLS session was made after the stop";
    // These frames give a late result of the abandoned attempt the chance to show up. None may:
    // there is no client and no routine, and a stop by the player is not logged as a failed
    // connection.
    engine.StepSeconds(0.5);
    EXPECT_EQ(session.manager.Client(), nullptr);
    EXPECT_EQ(lobby.RoutineCount(), 0);
    EXPECT_FALSE(engine.platform.log.Contains("Could not connect"));
}

TEST_F(LobbyTest, AnUpgradeDemandShowsTheUpdateScreenWhoseButtonOpensOnlyWebAddresses) {
    auto peer = Search();
    ASSERT_NE(peer, nullptr);
    // The address comes URL-encoded so that it stays one field: %3A is a colon, %2F a slash, %3F a
    // question mark and %3D an equals sign. The log and the update screen get the decoded form.
    peer->SendLine("UPGRADE_NEEDED https%3A%2F%2Fstore.example%2Fapp%3Fid%3D42");
    ASSERT_TRUE(session.StepUntil([&] { return updateSection.ActiveInHierarchy(); }));
    EXPECT_TRUE(engine.platform.log.Contains("onUpgradeNeeded !!!!! https://store.example/app?id=42"));
    EXPECT_EQ(update.updateUrl, "https://store.example/app?id=42");
    EXPECT_TRUE(modal.ActiveInHierarchy()) << "the search is left as it is";
    EXPECT_TRUE(lobbySection.ActiveInHierarchy());
    EXPECT_FALSE(peer->WaitForPeerClose(50ms));
    update.onUpdateClicked();
    EXPECT_EQ(engine.platform.urlOpener.opened, std::vector<std::string>{"https://store.example/app?id=42"});

    for (const char* hostile : {"file:///etc/passwd", "sh -c reboot", "javascript:alert(1)", ""}) {
        // Show replaces the address that the button acts on. The list still holds the one opened
        // above, so any of these being opened would make it longer.
        update.Show(hostile);
        update.onUpdateClicked();
    }
    EXPECT_EQ(engine.platform.urlOpener.opened.size(), 1u) << "only http and https addresses are opened";
}

TEST_F(LobbyTest, LogOutForgetsTheCredentialsOnlyAndGoesToTheLoginScreen) {
    auto& store = engine.platform.settings;
    store.SetString("username", "ann");
    store.SetString("Sound", "off");
    store.SetInt("device_id", 77);
    engine.platform.credentials.Set("password", "hunter2");
    engine.platform.credentials.Set("loginToken", "T0KEN");
    session.services.myPoints = 1250;

    lobby.onLogoutClicked();
    EXPECT_EQ(store.GetString("username"), "");
    EXPECT_EQ(engine.platform.credentials.Get("password"), "");
    EXPECT_EQ(engine.platform.credentials.Get("loginToken"), "");
    // Saved is checked apart from the current values, since a logout that changed only those would
    // be undone by the next start. Sound and device_id must survive in it, so clearing the whole
    // store would fail here.
    EXPECT_EQ(store.Saved().at("username"), SettingsValue{std::string()}) << "saved at once";
    EXPECT_EQ(store.Saved().at("Sound"), SettingsValue{std::string("off")});
    EXPECT_EQ(store.Saved().at("device_id"), SettingsValue{77});
    EXPECT_EQ(session.services.myPoints, 1250) << "the signed-in values stay";
    EXPECT_TRUE(login.ActiveInHierarchy());
    EXPECT_FALSE(lobbySection.ActiveInHierarchy());
    EXPECT_FALSE(header.Object().ActiveSelf());
}

TEST_F(LobbyTest, TheLobbyButtonsNavigateWithTheirHeaderTitles) {
    const std::string handlers[] = {"onSettingsClicked", "onLeaderboardClicked", "onChangeProfileClicked"};
    // The three arrays run in parallel: entry i of each names the handler, the section it opens
    // and the title it sets. The handlers are found by name, so renaming one in the lobby means
    // changing its string here too.
    GameObject* const targets[] = {&settings, &leaderboard, &avatars};
    const std::string titles[] = {"Settings", "Top Scores", "Avatar Select"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        // As the lobby's buttons deliver them.
        lobbySection.SendMessageDown(handlers[i]);
        EXPECT_TRUE(targets[i]->ActiveInHierarchy());
        EXPECT_FALSE(lobbySection.ActiveInHierarchy());
        EXPECT_TRUE(header.Object().ActiveSelf());
        EXPECT_EQ(header.TextField->Text(), titles[i]);
        // Going back checks the history and also shows the lobby again, which the next round needs
        // as its starting point.
        NavigationMain::Back();
        EXPECT_TRUE(lobbySection.ActiveInHierarchy());
        EXPECT_FALSE(targets[i]->ActiveInHierarchy());
    }
}

} // namespace
} // namespace bf
