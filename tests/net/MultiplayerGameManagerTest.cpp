/*
 * Drives the session manager against a loopback TLS server, checking the lines it writes to the
 * wire and the calls it makes for the lines it reads. Server lines wait in a queue until the test
 * steps a frame, so the tests control when lines are handled by stepping the engine or holding
 * back. What the receivers were told lands in one shared journal, which most checks compare in
 * order. Later tests run the connect in the background and stop it, fail it or lose the connection
 * at chosen moments. Nearly every wait has a deadline or a step limit, and the assertion after it
 * tells a timeout from success.
 */
#include "net/MultiplayerGameManager.h"
#include "account/Services.h"
#include "common/Boat.h"
#include "net/NetworkClient.h"
#include "platform/Configuration.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/SoundManager.h"
#include "support/GatedTlsPeer.h"
#include "support/LobbyTestSession.h"
#include "support/SilentTcpListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bf {
namespace {

using namespace std::chrono_literals;

// Receives everything the manager hands on, as one journal of calls in order.
class Receivers : public LobbyEvents, public MatchEvents, public ChatEvents {
public:
    // Read by the tests without a lock, so the receivers must be called on the thread that steps
    // the engine. Comparing the whole vector also catches calls that were not expected.
    std::vector<std::string> calls;

    void onMatchFound(const std::vector<std::string>& arguments) override {
        // The fields are recorded as they were handed over, so percent escapes stay visible here;
        // the decoded name is checked on the manager's Opponent instead.
        calls.push_back("onMatchFound " + Join(arguments));
    }
    void onUpgradeNeeded(const std::string& url) override { calls.push_back("onUpgradeNeeded " + url); }
    void onSessionExpired() override { calls.push_back("onSessionExpired"); }
    void onShipsPlaced(const std::vector<std::string>& arguments) override {
        calls.push_back("onShipsPlaced " + Join(arguments));
    }
    void StartShooting(bool youFirst) override {
        calls.push_back(std::string("StartShooting ") + B(youFirst));
    }
    void onMyShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                        bool horizontal) override {
        calls.push_back("onMyShotResult " + Shot(hit, x, y, reveal, type, rx, ry, horizontal));
    }
    void opponentShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                            bool horizontal) override {
        calls.push_back("opponentShotResult " + Shot(hit, x, y, reveal, type, rx, ry, horizontal));
    }
    void onGameResult(bool youWin, int myOld, int myNew, int opponentOld, int opponentNew) override {
        calls.push_back(std::string("onGameResult ") + B(youWin) + " " + std::to_string(myOld) + " " +
                        std::to_string(myNew) + " " + std::to_string(opponentOld) + " " +
                        std::to_string(opponentNew));
    }
    void onDisconnect(const std::string& error) override { calls.push_back("onDisconnect " + error); }
    void onMatchEndReason(std::string_view word) override {
        calls.push_back("onMatchEndReason " + std::string(word));
    }
    void onRing() override { calls.push_back("onRing"); }
    void onNewMessage(const std::string& message) override { calls.push_back("onNewMessage " + message); }

private:
    // One lower-case spelling for the journal, so "True", "TRUE" and "true" on the wire all show
    // as "true" once parsed.
    static const char* B(bool v) { return v ? "true" : "false"; }
    // The bar is added only once something has been joined: {"Ann", "0", "1000"} gives
    // "Ann|0|1000", and an empty field in the middle shows as "||". An empty first field leaves no
    // trace.
    static std::string Join(const std::vector<std::string>& fields) {
        std::string joined;
        for (const auto& field : fields) {
            joined += (joined.empty() ? "" : "|") + field;
        }
        return joined;
    }
    // Shared by both shot results, so their entries differ only in the leading name. A hit at 3 7
    // that reveals nothing reads "true 3 7 false 0 0 0 false".
    static std::string Shot(bool hit, int x, int y, bool reveal, int type, int rx, int ry, bool horizontal) {
        return std::string(B(hit)) + " " + std::to_string(x) + " " + std::to_string(y) + " " + B(reveal) +
               " " + std::to_string(type) + " " + std::to_string(rx) + " " + std::to_string(ry) + " " +
               B(horizontal);
    }
};

// A signed-in user's session manager in a headless scene, pointed at a loopback game server, with
// every receiver set.
class SessionManager : public testing::Test {
protected:
    SessionManager() {
        Services::ResetInstance();
        // One object plays three roles, which is what puts lobby, match and chat calls into a
        // single order.
        manager->loggedIncontroller = &receivers;
        manager->gamePlayController = &receivers;
        manager->chat = &receivers;
        engine.Step();
    }

    // Connects and returns the server's side with the AUTH line already read.
    std::shared_ptr<TlsTestServer::Connection> ConnectAndAuthenticate() {
        // Connect makes the connection before it returns and throws when it cannot, so the
        // server's side can be accepted right after it.
        manager->Connect();
        auto peer = session.Accept();
        EXPECT_TRUE(peer);
        // EXPECT_TRUE does not end the function, so a missing connection must be kept from being
        // dereferenced here.
        if (peer) {
            // The byte order mark comes before the first line of a connection only. The literal is
            // split after \xBF because a hex escape takes in every hex digit that follows, and the
            // A of AUTH is one.
            EXPECT_EQ(peer->ReadLine().value_or(""), "\xEF\xBB\xBF"
                                                     "AUTH ann@example.test S3SS10N 2.7.1 ios");
        }
        return peer;
    }

    // The declaration order matters: the manager holds pointers to the receivers, the session is
    // built on the engine, and manager points into the session. Members are destroyed in reverse,
    // so the receivers outlive whatever may still call them.
    Receivers receivers;
    HeadlessEngine engine;
    LobbyTestSession session{engine};
    MultiplayerGameManager* manager = &session.manager;
};

TEST_F(SessionManager, EveryOutgoingLineIsFormattedForTheWire) {
    auto peer = ConnectAndAuthenticate();
    // The third constructor argument goes first on the wire: Boat(9, 0, 3, false) becomes "3 9 0
    // False".
    std::vector<std::shared_ptr<Boat>> boats = {
        std::make_shared<Boat>(0, 0, 2, true), std::make_shared<Boat>(9, 0, 3, false),
        std::make_shared<Boat>(2, 5, 4, true), std::make_shared<Boat>(4, 9, 5, true)};
    manager->FindMatch();
    manager->PlaceShips(boats);
    // Covers each kind of character in the encoding: a space becomes "+", the comma "%2C", the two
    // UTF-8 bytes of Å "%C3%85", while letters and "!" stay as they are.
    manager->SendChatMessage("Good game, Åsa!");
    manager->Shoot(3, 7);
    manager->Ring();
    manager->GiveUp();
    manager->CancelFindMatch();
    for (const char* expected :
         {"FIND_MATCH", "PLACE_SHIPS 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True",
          "CHAT Good+game%2C+%C3%85sa!", "SHOOT 3 7", "RING", "GIVE_UP", "CANCEL_MATCHMAKING"}) {
        EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), expected);
    }
    manager->Disconnect();
    EXPECT_TRUE(peer->WaitForPeerClose());
    // A notice would be delivered by a frame, so a few must run before an empty journal proves
    // anything.
    engine.StepFrames(3);
    EXPECT_TRUE(receivers.calls.empty()) << "a disconnect asked for raises no notice";
}

// Flags are read in any letter case, but the word after SHOOTING_STARTS is not: "you_first" counts
// as the opponent starting, while "YOU_FIRST" gives true in the next test.
TEST_F(SessionManager, ServerLinesReachTheirReceiversDecodedAndInOrder) {
    auto peer = ConnectAndAuthenticate();
    for (const char* line :
         {"PING", "MATCH_FOUND Bj%C3%B6rn+K 3 1250",
          "SHIPS_PLACED 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True", "SHOOTING_STARTS you_first",
          "MY_SHOT_RESULT True 3 7 false 0 0 0 FALSE", "OPPONENT_SHOT_RESULT true 1 1 TRUE 2 0 1 true",
          "CHAT Bob:Hi+there%21", "CHAT no+colon+here", "GAME_RESULT True 1000 1025 980 955",
          "UPGRADE_NEEDED https%3A%2F%2Fstore.example%2Fapp", "SESSION_EXPIRED", "NOT_A_COMMAND whatever"}) {
        peer->SendLine(line);
    }
    // The last line reaches no receiver, only the log: wait for that too.
    ASSERT_TRUE(session.StepUntil([&] {
        // Twelve lines are sent; PING and NOT_A_COMMAND make no call, which leaves ten.
        return receivers.calls.size() >= 10 && engine.platform.log.Contains("COMMAND NOT_A_COMMAND whatever");
    }));
    EXPECT_EQ(receivers.calls, (std::vector<std::string>{
                                   "onMatchFound Bj%C3%B6rn+K|3|1250",
                                   "onShipsPlaced 2|0|0|True|3|9|0|False|4|2|5|True|5|4|9|True",
                                   "StartShooting false", "onMyShotResult true 3 7 false 0 0 0 false",
                                   "opponentShotResult true 1 1 true 2 0 1 true", "onNewMessage Hi there!",
                                   "onNewMessage no colon here", "onGameResult true 1000 1025 980 955",
                                   "onUpgradeNeeded https://store.example/app", "onSessionExpired"}));
    ASSERT_TRUE(manager->Opponent.has_value());
    EXPECT_EQ(manager->Opponent->Username, "Björn K");
    EXPECT_EQ(manager->Opponent->Avatar, 3);
    EXPECT_EQ(manager->Opponent->Points, 1250);
    auto& log = engine.platform.log;
    // A line without arguments is logged with its own word in the place of the arguments, hence
    // PING twice.
    EXPECT_TRUE(log.Contains("COMMAND PING PING"));
    EXPECT_TRUE(log.Contains("COMMAND NOT_A_COMMAND whatever"));
    EXPECT_TRUE(log.Contains("Received chat message from Bob: Hi there!"));
    // Without a colon there is no sender to split off: the log shows the raw text as the sender,
    // and the decoded text is still delivered as the message.
    EXPECT_TRUE(log.Contains("Received chat message from no+colon+here: no colon here"));
}

TEST_F(SessionManager, AMalformedLineIsDroppedAndTheRestWaitsForTheNextFrame) {
    auto peer = ConnectAndAuthenticate();
    peer->SendLine("MATCH_FOUND Ann 0 1000");
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    peer->SendLine("GAME_RESULT maybe 1 2 3 4");
    // Two fields where the earlier test sends eight: this one is dropped as malformed, before any
    // question of the board arises.
    peer->SendLine("MY_SHOT_RESULT True 3");
    // Length 5 from column 6, lying horizontally, would cover columns 6 to 10.
    peer->SendLine("MY_SHOT_RESULT True 3 7 True 5 6 0 True");   // a sunk ship reaching past column 9
    peer->SendLine("MY_SHOT_RESULT True 3 7 True 3 0 -1 False"); // above the top row
    peer->SendLine("CHAT Bob:after");
    ASSERT_TRUE(peer->WaitUntilDone());
    // Lines are handled in order, so once the closing CHAT is logged, the bad lines before it have
    // been dealt with.
    ASSERT_TRUE(session.StepUntil([&] { return engine.platform.log.Contains("COMMAND CHAT"); }));
    EXPECT_EQ(receivers.calls,
              (std::vector<std::string>{"onMatchFound Ann|0|1000",
                                        "onShipsPlaced 2|0|0|True|3|9|0|False|4|2|5|True|5|4|9|True",
                                        "StartShooting true", "onNewMessage after"}));
    // Only the two lines whose fields can be read get as far as the board check; the unreadable
    // and the short line are reported by their command word.
    EXPECT_EQ(engine.platform.log.Count("does not lie on the board"), 2);
    EXPECT_TRUE(engine.platform.log.Contains("Dropped a malformed GAME_RESULT line"));
    EXPECT_TRUE(engine.platform.log.Contains("Dropped a malformed MY_SHOT_RESULT line"));
    EXPECT_FALSE(peer->ReadLine(100ms)) << "nothing is sent back";
}

// The match moves from found to ships placed to shooting to ended, and a line counts only in its
// own phase. Bad lines are placed around each step to show that they neither reach a receiver nor
// move the phase.
TEST_F(SessionManager, MatchLinesThatDoNotFitThePhaseAreIgnoredAndLoggedByTheirWord) {
    auto peer = ConnectAndAuthenticate();
    for (const char* line :
         {"GAME_RESULT True 1000 1500 1000 500", // before any match: would move the lobby's points
          "CHAT Bob:early", "RING", "MY_SHOT_RESULT True 1 1 False 0 0 0 False", "MATCH_FOUND Ann 0 1000",
          "SHOOTING_STARTS YOU_FIRST", // before the fleet is fixed
          "MATCH_FOUND Eve 1 900",     // a second opponent
          "SHIPS_PLACED 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True",
          "OPPONENT_SHOT_RESULT False 1 1 False 0 0 0 False", // before shooting starts
          "SHOOTING_STARTS OPPONENT_FIRST", "SHOOTING_STARTS YOU_FIRST",
          "OPPONENT_SHOT_RESULT False 1 1 False 0 0 0 False", "GAME_RESULT False 1000 990 1000 1010",
          "SHIPS_PLACED 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True", "SHOOTING_STARTS YOU_FIRST",
          "MY_SHOT_RESULT True 1 1 False 0 0 0 False", "GAME_RESULT True 990 2000 1010 0", "CHAT Bob:late",
          "SESSION_EXPIRED"}) {
        peer->SendLine(line);
    }
    // SESSION_EXPIRED is accepted outside a match too, so it can serve as the end marker after the
    // result.
    ASSERT_TRUE(session.StepUntil([&] { return engine.platform.log.Contains("COMMAND SESSION_EXPIRED"); }));
    EXPECT_EQ(receivers.calls,
              (std::vector<std::string>{
                  "onMatchFound Ann|0|1000", "onShipsPlaced 2|0|0|True|3|9|0|False|4|2|5|True|5|4|9|True",
                  "StartShooting false", "opponentShotResult false 1 1 false 0 0 0 false",
                  "onGameResult false 1000 990 1000 1010", "onSessionExpired"}));
    // Neither Eve's line nor the end of the match replaces the opponent.
    EXPECT_EQ(manager->Opponent->Username, "Ann");
    const auto& log = engine.platform.log;
    // Of the 19 lines, 13 are ignored. SHOOTING_STARTS counts three: before the ships are placed,
    // again once shooting has started, and after the result. GAME_RESULT, CHAT and MY_SHOT_RESULT
    // count two each, one before the match and one after it.
    for (const auto& [word, ignored] :
         std::vector<std::pair<std::string, int>>{{"GAME_RESULT", 2},
                                                  {"CHAT", 2},
                                                  {"RING", 1},
                                                  {"MY_SHOT_RESULT", 2},
                                                  {"SHOOTING_STARTS", 3},
                                                  {"MATCH_FOUND", 1},
                                                  {"SHIPS_PLACED", 1},
                                                  {"OPPONENT_SHOT_RESULT", 1}}) {
        EXPECT_EQ(log.Count("Ignored a " + word + " line out of the match's order"), ignored) << word;
    }
}

TEST_F(SessionManager, ALostConnectionIsHandledBeforeTheLinesThatCameWithIt) {
    auto peer = ConnectAndAuthenticate();
    // Subscribed after the manager's own handler: when it runs, the notice is already queued.
    std::atomic<bool> noticed{false};
    manager->Client()->OnDisconnect.Subscribe(
        [&](NetworkClient&, const NetworkEventArgsDisconnect&) { noticed = true; });
    for (const char* line :
         {"MATCH_FOUND Ann 0 1000", "SHIPS_PLACED 2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True",
          "SHOOTING_STARTS YOU_FIRST", "MY_SHOT_RESULT False 4 4 False 0 0 0 False",
          "GAME_RESULT False 1000 990 1000 1010"}) {
        peer->SendLine(line);
    }
    peer->Close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // No frame may run in this loop: the lines and the notice have to be waiting together when the
    // single Step below takes them.
    while (!noticed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(noticed);
    engine.Step();
    // Guards the index arithmetic below, so that the first entry and the last two are separate
    // ones.
    ASSERT_GE(receivers.calls.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the text of the error is left open.
    EXPECT_EQ(receivers.calls.front().rfind("onDisconnect ", 0), 0u);
    EXPECT_EQ(receivers.calls[receivers.calls.size() - 2], "onMyShotResult false 4 4 false 0 0 0 false");
    EXPECT_EQ(receivers.calls.back(), "onGameResult false 1000 990 1000 1010");
}

TEST_F(SessionManager, AFloodOfLinesIsHeldBackAtTheQueueLimitAndNoLineIsLost) {
    engine.platform.configuration.Set(Configuration::ServerQueueLines, "50");
    auto peer = ConnectAndAuthenticate();
    // Counts the MATCH_FOUND line as well, so 19999 chat lines follow it. That line takes journal
    // index 0, and the chat numbered i therefore lands at index i.
    constexpr int count = 20000;
    std::string flood = "MATCH_FOUND Ann 0 1000\n"; // chat comes only within a match
    for (int i = 1; i < count; ++i) {
        flood += "CHAT s:" + std::to_string(i) + "\n";
    }
    peer->Send(flood);

    // With no frame running, the reader fills the queue to its limit and then waits, however much
    // the server has sent.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (manager->WaitingLineCount() < 50 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Reaching 50 could be a moment on the way to more, so the reader gets time to overrun the
    // limit before the exact count is checked.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(manager->WaitingLineCount(), 50u);

    // Each frame handles at most the limit; every line arrives once, in order.
    std::size_t largestFrame = 0;
    ASSERT_TRUE(session.StepUntil([&] {
        // Measured right around this one Step, so frames run between two calls of the lambda
        // cannot be added to its share.
        const auto before = receivers.calls.size();
        engine.Step();
        largestFrame = std::max(largestFrame, receivers.calls.size() - before);
        return receivers.calls.size() >= count;
    }));
    EXPECT_LE(largestFrame, 50u);
    // The exact size rules out duplicates and makes the indexing below valid. The loop asserts, so
    // it stops at the first line out of place rather than reporting thousands.
    ASSERT_EQ(receivers.calls.size(), static_cast<std::size_t>(count));
    for (int i = 1; i < count; ++i) {
        ASSERT_EQ(receivers.calls[i], "onNewMessage " + std::to_string(i));
    }
}

TEST_F(SessionManager, DisconnectingWakesAReaderThatWaitsForRoom) {
    engine.platform.configuration.Set(Configuration::ServerQueueLines, "2");
    auto peer = ConnectAndAuthenticate();
    // PING needs no match to be accepted. With room for two lines and no frame stepped, the reader
    // is left holding a line it cannot queue.
    for (int i = 0; i < 10; ++i) {
        peer->SendLine("PING");
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (manager->WaitingLineCount() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // The replaced client's reader waits in the queue; the new connection must not wait for it.
    manager->Connect();
    auto second = session.Accept();
    ASSERT_TRUE(second);
    // The server sees the first connection close, so the old client was really let go and not just
    // left behind the new one.
    EXPECT_TRUE(peer->WaitForPeerClose());
}

// Runs the manager's background connect as the lobby does: connect, then "FIND_MATCH".
class Searcher : public Component {
public:
    // Must be set before Search is called, since Run uses it without a check.
    MultiplayerGameManager* manager = nullptr;
    // Stays empty after a success and after a stop; only an exception from the connect fills it.
    std::string failure;

    void Search() { StartRoutine(Run()); }

private:
    // An exception from the background connect comes out of the co_await. Returning in the handler
    // keeps FIND_MATCH from being sent after a failed attempt.
    Routine<> Run() {
        try {
            co_await manager->ConnectInBackground();
        } catch (const std::exception& error) {
            failure = error.what();
            co_return;
        }
        manager->FindMatch();
    }
};

TEST_F(SessionManager, ABackgroundConnectSendsAuthThenTheCallersLinesAndAbandonsWhenStopped) {
    auto& searcher = session.object.AddComponent<Searcher>();
    searcher.manager = manager;
    engine.Step();

    searcher.Search();
    auto peer = session.AcceptSearch(); // AUTH, then FIND_MATCH
    ASSERT_TRUE(peer);
    EXPECT_NE(manager->Client(), nullptr);
    // The routine has run to its end, so the stop further down concerns only the second search.
    EXPECT_EQ(searcher.RoutineCount(), 0);

    // Stopped while its connection is being made: the attempt gives up at once, so no session ever
    // stands on it and nothing is sent.
    test::GatedTlsPeer gated;
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(gated.Port()));
    searcher.Search();
    engine.Step();
    // The stop must hit an attempt already under way; without this wait it could come before the
    // client had reached the peer.
    ASSERT_TRUE(gated.WaitForClient());
    searcher.StopAllRoutines();
    // Opened only after the stop, so an attempt that was still alive would now complete its
    // handshake and be noticed.
    gated.Open();
    EXPECT_FALSE(gated.ReceivedUntilClose()) << "a TLS session was made after the stop";
    engine.StepFrames(3);
    // Being stopped is no failure: the catch block in Run is not entered.
    EXPECT_TRUE(searcher.failure.empty());
    EXPECT_FALSE(peer->WaitForPeerClose(50ms)) << "the connection in use stays as it was";

    // A failure reaches the caller as Connect throws it.
    engine.platform.configuration.Set(Configuration::ServerThumbprint, std::string(40, '0'));
    // The port still names the gated peer, so it is set back to the real server to let the attempt
    // get as far as the certificate check.
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(session.server.Port()));
    searcher.Search();
    ASSERT_TRUE(session.StepUntil([&] { return !searcher.failure.empty(); }));
    EXPECT_NE(searcher.failure.find("certificate pin"), std::string::npos) << searcher.failure;
}

TEST_F(SessionManager, GoingAwayDuringAConnectAbandonsItWithoutWaitingForTheTimeLimit) {
    // The TCP connection stands but the handshake is never answered: without being told, the
    // attempt would end only at the connect time limit.
    test::SilentTcpListener silent;
    engine.platform.configuration.Set(Configuration::ServerPort, std::to_string(silent.Port()));
    // Far above the one second allowed below, so a shutdown that sat out the limit could not pass.
    engine.platform.configuration.Set(Configuration::ServerConnectTimeoutSeconds, "20");
    auto& searcher = session.object.AddComponent<Searcher>();
    searcher.manager = manager;
    engine.Step();
    searcher.Search();
    engine.Step();

    // The clock covers both the Destroy call and the frame after it, whichever of them has to end
    // the attempt.
    const auto start = std::chrono::steady_clock::now();
    engine.scene.Destroy(session.object);
    engine.Step();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "shutdown waited for the connect";
}

// The server goes right after the handshake, before the frame that takes the connection: the loss
// was raised while no one listened, and still reaches the receivers, so a search does not go on
// for ever on a dead connection.
TEST_F(SessionManager, AConnectionLostBeforeItIsTakenIsStillReported) {
    auto& searcher = session.object.AddComponent<Searcher>();
    searcher.manager = manager;
    engine.Step();
    searcher.Search();
    engine.Step();
    auto peer = session.Accept();
    ASSERT_TRUE(peer);
    peer->Close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Only sleeps and steps no frame, so the connection stays untaken until the loss has been
    // logged.
    while (!engine.platform.log.Contains("NetworkClient: connection lost") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(engine.platform.log.Contains("NetworkClient: connection lost"));

    ASSERT_TRUE(session.StepUntil([&] { return !receivers.calls.empty(); }));
    EXPECT_EQ(receivers.calls.front().rfind("onDisconnect ", 0), 0u) << receivers.calls.front();
}

TEST_F(SessionManager, SendingWithoutAConnectionDoesNothingAndAFailedConnectSendsNothing) {
    // With no client yet, both calls must simply return.
    manager->FindMatch();
    manager->Disconnect();
    engine.platform.configuration.Set(Configuration::ServerThumbprint, std::string(40, '0'));
    EXPECT_THROW(manager->Connect(), NetworkClient::ConnectError);
    // A failed attempt leaves no client behind, so a later send finds nothing to write to.
    EXPECT_EQ(manager->Client(), nullptr);
}

TEST_F(SessionManager, DestroyingTheManagerClosesTheConnectionWithoutANotice) {
    auto peer = ConnectAndAuthenticate();
    engine.scene.Destroy(manager->Object());
    // The frame after Destroy gives both the teardown and any stray notice the chance to happen
    // before the checks.
    engine.Step();
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(receivers.calls.empty());
}

TEST_F(SessionManager, ARingGoesToTheMatchAndWithoutOneStillSounds) {
    auto& soundObject = engine.scene.CreateObject("SoundManager");
    auto& sound = soundObject.AddComponent<SoundManager>();
    // The manager's own ring is expected to play this entry's clip, as the end of the test
    // confirms.
    sound.SoundEffects.push_back({"ring", "ring.wav", 0.8f});
    engine.Step();
    auto peer = ConnectAndAuthenticate();
    peer->SendLine("MATCH_FOUND Ann 0 1000"); // a ring comes only within a match
    peer->SendLine("RING");
    ASSERT_TRUE(session.StepUntil([&] { return receivers.calls.size() >= 2; }));
    EXPECT_EQ(receivers.calls, (std::vector<std::string>{"onMatchFound Ann|0|1000", "onRing"}));
    EXPECT_TRUE(engine.platform.audio.EventsOf("oneshot").empty()) << "the match decides on the sound";

    // With no match receiver set, the manager plays the ring itself instead of passing it on.
    manager->gamePlayController = nullptr;
    peer->SendLine("RING");
    // The outcome is not checked here because the size assertion below fails just as well if no
    // sound came.
    session.StepUntil([&] { return !engine.platform.audio.EventsOf("oneshot").empty(); });
    const auto shots = engine.platform.audio.EventsOf("oneshot");
    // Exactly one, so the first ring, which went to the match, has not been played late.
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "ring.wav");
}

// (A result of five fields names no ending: the dispatch test above expects onGameResult alone.)
TEST_F(SessionManager, AResultsSixthFieldNamesTheEndingJustBeforeTheResult) {
    auto peer = ConnectAndAuthenticate();
    peer->SendLine("MATCH_FOUND Ann 0 1000"); // a result comes only within a match
    // One line makes two calls. The sixth field goes out first as the reason, so the receiver
    // already knows it when the result arrives.
    peer->SendLine("GAME_RESULT True 1000 1017 990 974 timeouts");
    ASSERT_TRUE(session.StepUntil([&] { return receivers.calls.size() >= 3; }));
    EXPECT_EQ(receivers.calls,
              (std::vector<std::string>{"onMatchFound Ann|0|1000", "onMatchEndReason timeouts",
                                        "onGameResult true 1000 1017 990 974"}));
}

} // namespace
} // namespace bf
