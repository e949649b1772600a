/*
 * Runs the lobby, match-found and update screens against a loopback game server and checks what
 * the player sees for each server line and each tap. The fixture wires the built screens, the
 * session's manager and empty stand-by sections together, so navigation can be read from which
 * section is active. Tests that need the server's side call Play, which returns the accepted
 * connection; they then send a line on it and step frames until the matching screen appears.
 * Several tests also tap a covered lobby button to prove that the overlay takes the touch.
 */
#include "app/LobbyScreensBuilder.h"
#include "account/Services.h"
#include "app/SceneKit.h"
#include "match/LoggedIncontroller.h"
#include "match/StartingMatchController.h"
#include "match/UpdateRequired.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/ClientStatics.h"
#include "support/LobbyTestSession.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace bf {
namespace {

using namespace std::chrono_literals;

// A loopback port that nothing listens on: a connection to it is refused at once.
int ClosedPort() {
    // The zeroed port in the address lets the system pick a free one, and getsockname writes the
    // chosen port back into the same structure. The socket never listens, and closing it gives the
    // port up.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round before it is used as a
    // number.
    return ntohs(address.sin_port);
}

// The lobby's screens on a headless phone, the lobby connected to a loopback game server, and the
// sections it leads to standing by.
class LobbyScreensBuilderTest : public testing::Test {
protected:
    // The members are already constructed when this body runs, so the screens exist and only have
    // to be connected. The step comes last, so that the first frame sees the complete wiring.
    LobbyScreensBuilderTest() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& camera = engine.scene.MainCamera();
        // The orthographic size is half the height of the view, so half the width is divided by
        // the aspect. With a width of 10 and an aspect of 0.5 the size is 10: a view 20 high and
        // exactly 10 wide.
        camera.orthographicSize = SceneKit::ScreenWidth / 2 / camera.Aspect();
        header.TextField = &SceneKit::Label(header.Object(), "Title", {}, "");
        // The header starts hidden, so a test that finds it active knows that navigation turned it
        // on.
        header.Object().SetActive(false);
        engine.scene.CreateObject("Navigation").AddComponent<NavigationMain>().Header = &header;
        built.lobby.multiplayerGameManager = &session.manager;
        built.lobby.LoginSection = &login;
        built.lobby.SettingsSection = &settings;
        built.lobby.LeaderboardSection = &leaderboard;
        built.lobby.ChangeAvatarSection = &avatars;
        built.startingMatch.multiplayerGameManager = &session.manager;
        built.startingMatch.GamePlaySection = &gamePlay;
        // The link runs both ways: the lobby starts searches through the manager, and the manager
        // needs the lobby to report back to.
        session.manager.loggedIncontroller = &built.lobby;
        engine.Step();
    }

    void Tap(const GenericButton& button) { engine.Tap(button.Object()); }

    // Touches Play and waits for the search to reach the server; returns the server's side after
    // the AUTH and "FIND_MATCH" lines.
    std::shared_ptr<TlsTestServer::Connection> Play() {
        Tap(built.randomOpponentButton);
        EXPECT_TRUE(built.searchGameModal.ActiveInHierarchy());
        // Frames have to run between the tap and the accept for the client to get its connection
        // under way. The result can be null, so callers assert on it before use.
        engine.StepSeconds(0.1);
        return session.AcceptSearch();
    }

    HeadlessEngine engine;
    // Declaration order matters from here on: the session takes the engine, and the header, the
    // built screens and the sections all need the screens object to exist first. Destruction runs
    // the other way, so the session goes before its engine.
    LobbyTestSession session{engine};
    GameObject& screens = engine.scene.CreateObject("Screens");
    NavigationHeader& header = screens.CreateChild("HeaderBar").AddComponent<NavigationHeader>();
    LobbyScreensBuilder::Objects built = LobbyScreensBuilder::Build(screens);
    GameObject& login = SceneKit::Section(screens, "LoginSection", false);
    GameObject& settings = SceneKit::Section(screens, "SettingsSection", false);
    GameObject& leaderboard = SceneKit::Section(screens, "LeaderboardSection", false);
    GameObject& avatars = SceneKit::Section(screens, "AvatarSection", false);
    GameObject& gamePlay = SceneKit::Section(screens, "GamePlaySection", false);
};

TEST_F(LobbyScreensBuilderTest, PlayFindsAMatchAndTheMatchFoundScreenOpensTheMatch) {
    auto peer = Play();
    ASSERT_NE(peer, nullptr);
    // With the search modal open this tap must do nothing; if it got through, the settings would
    // replace the lobby.
    Tap(built.settingsButton);
    EXPECT_TRUE(built.lobbySection.ActiveInHierarchy()) << "the modal keeps touches from the lobby";

    // The name arrives URL-encoded: %C3%B6 is the UTF-8 form of ö and the plus sign is a space,
    // which gives "Björn K" below.
    peer->SendLine("MATCH_FOUND Bj%C3%B6rn+K 3 1250");
    ASSERT_TRUE(session.StepUntil([&] { return built.startingMatchSection.ActiveInHierarchy(); }));
    EXPECT_FALSE(built.lobbySection.ActiveInHierarchy());
    EXPECT_EQ(built.startingMatch.EnemyUsername->Text(), "Björn K");
    EXPECT_EQ(built.startingMatch.EnemyPoints->Text(), "1250");
    // No tap is needed: the match opens by itself, and just over three seconds must be enough for
    // it.
    engine.StepSeconds(3.05);
    EXPECT_TRUE(gamePlay.ActiveInHierarchy());
    EXPECT_FALSE(built.startingMatchSection.ActiveInHierarchy());
}

TEST_F(LobbyScreensBuilderTest, StopEndsTheSearchAndAnExpiredSessionLeadsToTheLoginThroughOk) {
    auto peer = Play();
    ASSERT_NE(peer, nullptr);
    Tap(built.stopSearchingButton);
    EXPECT_FALSE(built.searchGameModal.ActiveInHierarchy());
    // The cancel line has to arrive before the connection closes. The fallback text makes a
    // missing line readable in the failure message.
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CANCEL_MATCHMAKING");
    EXPECT_TRUE(peer->WaitForPeerClose());

    // The first search closed its connection, so the second one needs a new peer.
    peer = Play();
    ASSERT_NE(peer, nullptr);
    peer->SendLine("SESSION_EXPIRED");
    ASSERT_TRUE(session.StepUntil([&] { return built.sessionExpiredMessage.ActiveInHierarchy(); }));
    // The client also cancels when the server ends the session, not just when the player taps
    // Stop.
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CANCEL_MATCHMAKING");
    Tap(built.logoutButton);
    EXPECT_TRUE(built.lobbySection.ActiveInHierarchy()) << "the message keeps touches from the lobby";
    Tap(built.sessionExpiredOkButton);
    EXPECT_TRUE(login.ActiveInHierarchy());
    EXPECT_FALSE(built.lobbySection.ActiveInHierarchy());
    // ActiveSelf reads the message's own flag, so a hidden parent cannot make this pass: the
    // message itself must have been closed.
    EXPECT_FALSE(built.sessionExpiredMessage.ActiveSelf());
}

TEST_F(LobbyScreensBuilderTest, ARefusedConnectionClosesTheSearchAndSaysTheServerCouldNotBeReached) {
    // The port has to be changed before the tap, because the tap starts the connection attempt.
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(ClosedPort()));
    Tap(built.randomOpponentButton);
    EXPECT_TRUE(built.searchGameModal.ActiveInHierarchy());
    ASSERT_TRUE(session.StepUntil([&] { return built.serverUnreachableMessage.ActiveInHierarchy(); }));
    EXPECT_FALSE(built.searchGameModal.ActiveInHierarchy());
    const auto* text = built.serverUnreachableMessage.Find("Text")->GetComponent<TextDisplay>();
    EXPECT_NE(text->Text().find("could not be reached"), std::string::npos) << text->Text();
    Tap(built.settingsButton);
    EXPECT_TRUE(built.lobbySection.ActiveInHierarchy()) << "the message keeps touches from the lobby";
    Tap(built.serverUnreachableOkButton);
    EXPECT_FALSE(built.serverUnreachableMessage.ActiveSelf());
    EXPECT_TRUE(built.lobbySection.ActiveInHierarchy());
    // A refused attempt must leave no client behind in the manager.
    EXPECT_EQ(session.manager.Client(), nullptr);
}

TEST_F(LobbyScreensBuilderTest, AnUpgradeDemandCoversTheLobbyAndItsButtonOpensTheStore) {
    auto peer = Play();
    ASSERT_NE(peer, nullptr);
    // The address travels as a single percent-encoded word, with %3A for the colon and %2F for
    // each slash; the opener must receive it decoded.
    peer->SendLine("UPGRADE_NEEDED https%3A%2F%2Fstore.example%2Fbrinefleet");
    ASSERT_TRUE(session.StepUntil([&] { return built.updateSection.ActiveInHierarchy(); }));
    Tap(built.logoutButton);
    EXPECT_TRUE(built.lobbySection.ActiveInHierarchy()) << "the update screen is above the lobby";
    // Nothing may be opened by the demand alone; the browser waits for the update button.
    EXPECT_TRUE(engine.platform.urlOpener.opened.empty());
    Tap(built.updateButton);
    EXPECT_EQ(engine.platform.urlOpener.opened, std::vector<std::string>{"https://store.example/brinefleet"});
}

TEST_F(LobbyScreensBuilderTest, TheLobbyButtonsLeadToTheirScreens) {
    struct Case {
        // References keep the identity of the real objects, which the address comparison with the
        // login section below relies on.
        GenericButton& button;
        GameObject& target;
        bool header;
        const char* title;
    };
    for (const Case& c : {Case{built.settingsButton, settings, true, "Settings"},
                          Case{built.leaderboardButton, leaderboard, true, "Top Scores"},
                          Case{built.changeProfileButton, avatars, true, "Avatar Select"},
                          Case{built.logoutButton, login, false, ""}}) {
        SCOPED_TRACE(c.title);
        Tap(c.button);
        EXPECT_TRUE(c.target.ActiveInHierarchy());
        EXPECT_FALSE(built.lobbySection.ActiveInHierarchy());
        EXPECT_EQ(header.Object().ActiveSelf(), c.header);
        EXPECT_EQ(header.TextField->Text(), c.title);
        NavigationMain::Back();
        // Log out has to stay the last case: it leaves the client on the login screen, where a
        // further case would find no lobby button to tap.
        if (&c.target == &login) {
            // Log out starts a new history: nothing leads back into the lobby.
            EXPECT_FALSE(built.lobbySection.ActiveInHierarchy());
            EXPECT_TRUE(login.ActiveInHierarchy());
            break;
        }
        ASSERT_TRUE(built.lobbySection.ActiveInHierarchy());
        // The target sections have no buttons of their own to see the finger lifted.
        engine.Step();
    }
}

TEST_F(LobbyScreensBuilderTest, TheLobbySaysWhoIsSignedInTheirRankAndTheWayToTheNext) {
    built.lobby.services = &session.services;
    session.services.myUsername = "Ann";
    struct Case {
        int points;
        const char* rank;
        const char* shown;
        const char* progress;
    };
    // The points and the remainder add up to the next rank's threshold: 1000 + 101 and 1100 + 1
    // both give 1101 for Seaman, 1250 + 51 gives 1301 and 2699 + 2 gives 2701. So 1100 is still a
    // Deckhand, and it also covers the singular "1 point". Admiral has no next rank, hence the
    // fixed text.
    for (const Case& c : {Case{1000, "Deckhand", "1000 points", "101 points to Seaman"},
                          Case{1100, "Deckhand", "1100 points", "1 point to Seaman"},
                          Case{1250, "Seaman", "1250 points", "51 points to Able Seaman"},
                          Case{2699, "Captain", "2699 points", "2 points to Admiral"},
                          Case{2750, "Admiral", "2750 points", "Highest rank"}}) {
        SCOPED_TRACE(c.points);
        session.services.myPoints = c.points;
        // The labels are filled in when the section becomes active, so it is switched off and on
        // to pick up the new points.
        built.lobbySection.SetActive(false);
        built.lobbySection.SetActive(true);
        EXPECT_EQ(built.myUsername.Text(), "Ann");
        EXPECT_EQ(built.myRankName.Text(), c.rank);
        EXPECT_EQ(built.myPoints.Text(), c.shown);
        EXPECT_EQ(built.myProgressText.Text(), c.progress);
    }
    // The labels stand apart, between the portrait and the Play button.
    const auto box = [](const TextDisplay& text) {
        // Turns a centre and an extent into a rectangle whose x and y are its lower left corner,
        // so y + height is the top edge.
        const Vector3 at = text.Object().Position();
        const Vector2 size = text.Extent();
        return Rect{at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
    };
    const float playTop = built.randomOpponentButton.Object().Position().y + 0.8f;
    // Starts as a ceiling two units above the first label's centre. After each label it becomes
    // that label's bottom edge, so the next one must lie wholly beneath it; the labels therefore
    // have to be listed from top to bottom.
    float below = built.myUsername.Object().Position().y + 2;
    for (const TextDisplay* text :
         {&built.myUsername, &built.myRankName, &built.myPoints, &built.myProgressText}) {
        const Rect r = box(*text);
        EXPECT_LT(r.y + r.height, below) << text->Object().Name();
        EXPECT_GT(r.y, playTop) << text->Object().Name();
        below = r.y;
    }
}

TEST_F(LobbyScreensBuilderTest, TheSearchHasItsOwnScreenWithATurningSweepAndTheTimeSearched) {
    Tap(built.randomOpponentButton);
    ASSERT_TRUE(built.searchGameModal.ActiveInHierarchy());
    // An opaque screen over the whole lobby: none of its buttons shows through or takes a touch.
    const auto* backdrop = built.searchGameModal.Find("Backdrop")->GetComponent<ImageDisplay>();
    EXPECT_FLOAT_EQ(backdrop->colour.a, 1);
    for (const GenericButton* button : {&built.randomOpponentButton, &built.leaderboardButton}) {
        // Asks for the topmost shape at the button's centre, the place a tap would hit; it has to
        // be the backdrop and not the button.
        const Shape2D* top = engine.scene.ShapeAt(button->Object().Position().XY());
        EXPECT_TRUE(top != nullptr && &top->Object() == built.searchGameModal.Find("Backdrop"));
    }
    auto* sweep = built.searchGameModal.Find("Sight")->Find("Sweep");
    auto* elapsed = built.searchGameModal.Find("Elapsed")->GetComponent<TextDisplay>();
    EXPECT_EQ(elapsed->Text(), "Searching for 0:00");
    const float before = sweep->LocalRotation().z;
    engine.StepSeconds(0.25);
    EXPECT_NE(sweep->LocalRotation().z, before) << "the sweep turns";
    // The quarter second already run makes 7.25 seconds in all, and 67.25 after the next minute.
    // That keeps both readings away from a whole second, where rounding could tip the text either
    // way.
    engine.StepSeconds(7);
    EXPECT_EQ(elapsed->Text(), "Searching for 0:07");
    engine.StepSeconds(60);
    EXPECT_EQ(elapsed->Text(), "Searching for 1:07");

    // A new search counts from 0 again.
    Tap(built.stopSearchingButton);
    // The same text display serves the second search, so without a reset it would still read 1:07.
    Tap(built.randomOpponentButton);
    EXPECT_EQ(elapsed->Text(), "Searching for 0:00");
}

} // namespace
} // namespace bf
