#include "account/Services.h"
#include "board/BoardSquare.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "net/MultiplayerGameManager.h"
#include "net/NetworkClient.h"
#include "platform/GameObject.h"
#include "server/support/TempFolder.h"
#include "ui/GenericButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bf::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The last lines of a client's log, for a failure's message.
std::string LogTail(const HeadlessPlayer& player, std::size_t count = 40) {
    const auto& lines = player.engine.platform.log.Lines();
    std::string text;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        text += "  " + lines[i] + "\n";
    }
    return text;
}

bool Shown(const GameObject* object) {
    return object != nullptr && object->ActiveInHierarchy();
}

// What a player's match screen shows of the match, cell by cell: the own fleet, the shooting grid
// (hits, misses), the sunk ships revealed on it and the mini board with the opponent's shots.
std::string Picture(const HeadlessPlayer& player) {
    auto& board = player.client->Match->board;
    std::ostringstream text;
    text << "fleet";
    auto cells = player.FleetCells();
    std::sort(cells.begin(), cells.end());
    for (const int cell : cells) {
        text << ' ' << cell;
    }
    text << "\ngrid ";
    for (int cell = 0; cell < 100; ++cell) {
        const auto* square = board.cells[static_cast<std::size_t>(cell)]->GetComponent<BoardSquare>();
        text << (Shown(square->ShotSucceed) ? 'X' : Shown(square->ShotMissed) ? 'o' : '.');
    }
    text << "\nsunk";
    for (const auto* ship : board.revealedShips) {
        if (ship->ActiveSelf()) {
            text << ' ' << ship->Name() << '@' << ship->LocalPosition().x << ',' << ship->LocalPosition().y;
        }
    }
    text << "\nmini ";
    for (int cell = 0; cell < 100; ++cell) {
        const auto* square = board.miniBoard.GetSquareByPos(cell % 10, cell / 10);
        text << (Shown(square->ShotAlternative) ? 'X' : Shown(square->ShotMissed) ? 'o' : '.');
    }
    return text.str();
}

// How a test cuts a client's connection to the game server mid-match.
enum class Cut {
    ClientSocket, // the client's socket shut down under TLS, no close_notify (a network gone)
    ServerSide,   // the server's end of the connection destroyed from outside (ss -K)
};

enum class When { Placement, OwnTurn, OpponentsTurn };

// Two people against the real server program with seats held for 10 s.
class Reconnect : public testing::Test {
protected:
    Reconnect() { StartServer(10); }

    void StartServer(int reconnectSeconds) {
        server = std::make_unique<ServerProcess>(
            folder.Path(), std::vector<std::string>{"--bots", "0", "--concurrent-hashes", "2",
                                                    "--reconnect-seconds", std::to_string(reconnectSeconds)});
    }

    std::unique_ptr<HeadlessPlayer> NewPlayer() {
        auto player = std::make_unique<HeadlessPlayer>();
        player->UseClientConfig(server->ClientConfig());
        return player;
    }

    // Runs frames of both clients until the condition holds.
    static bool StepBoth(HeadlessPlayer& a, HeadlessPlayer& b, const std::function<bool()>& condition,
                         double wallSeconds = 15) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (Clock::now() > deadline) {
                return false;
            }
            a.StepUntil([] { return true; });
            a.engine.Step();
            b.engine.Step();
        }
        return true;
    }

    static bool InMatch(const HeadlessPlayer& p) { return p.client->Match->section.ActiveInHierarchy(); }

    // Both search, meet and open the match.
    static void Meet(HeadlessPlayer& a, HeadlessPlayer& b) {
        a.Tap(a.client->Lobby->randomOpponentButton.Object());
        b.Tap(b.client->Lobby->randomOpponentButton.Object());
        ASSERT_TRUE(StepBoth(a, b, [&] { return InMatch(a) && InMatch(b); }));
    }

    // Both confirm their fleets; `winner` aims at the other's fleet, the other at the water.
    static void Place(HeadlessPlayer& winner, HeadlessPlayer& loser) {
        winner.Tap(winner.client->Match->readyButton.Object());
        loser.Tap(loser.client->Match->readyButton.Object());
        ASSERT_TRUE(StepBoth(winner, loser, [&] { return winner.MyTurn() || loser.MyTurn(); }));
        winner.shotOrder = loser.FleetCells();
        const auto fleet = winner.FleetCells();
        loser.shotOrder.clear();
        for (int cell = 0; cell < 100; ++cell) {
            if (std::find(fleet.begin(), fleet.end(), cell) == fleet.end()) {
                loser.shotOrder.push_back(cell);
            }
        }
    }

    // Shoots in turns until both result screens show.
    static bool PlayToTheEnd(HeadlessPlayer& a, HeadlessPlayer& b) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!(a.Finished() && b.Finished())) {
            if (Clock::now() > deadline) {
                return false;
            }
            for (HeadlessPlayer* player : {&a, &b}) {
                if (!player->Finished() && player->MyTurn()) {
                    player->ShootNext();
                }
            }
            a.StepUntil([] { return true; });
            a.engine.Step();
            b.engine.Step();
        }
        return true;
    }

    static MultiplayerGameManager& Session(HeadlessPlayer& p) { return p.client->Multiplayer; }

    void CutConnection(HeadlessPlayer& p, Cut cut) {
        auto* connection = Session(p).Client();
        ASSERT_NE(connection, nullptr);
        if (cut == Cut::ClientSocket) {
            connection->Sever();
            return;
        }
        const std::string command = "ss -K -t src 127.0.0.1 sport = " + std::to_string(server->GamePort()) +
                                    " dst 127.0.0.1 dport = " + std::to_string(connection->LocalPort()) +
                                    " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Waits until the player's match was taken back after a cut, while the other's screen shows
    // the wait; answers the seconds from the cut.
    double WaitForResume(HeadlessPlayer& cut, HeadlessPlayer& other, Clock::time_point cutAt,
                         std::size_t resumes) {
        bool sawReconnecting = false;
        const bool back = StepBoth(cut, other, [&] {
            sawReconnecting = sawReconnecting || Shown(ReconnectingPopup(cut));
            return cut.LogCount("The match was taken back") > resumes && !Session(cut).Reconnecting();
        });
        EXPECT_TRUE(back) << server->Output();
        EXPECT_TRUE(sawReconnecting) << "\"Reconnecting...\" was shown";
        return std::chrono::duration<double>(Clock::now() - cutAt).count();
    }

    static GameObject* ReconnectingPopup(HeadlessPlayer& p) {
        return p.client->Match->section.Find("ReconnectingPopup");
    }

    bfs::TempFolder folder{"brinefleet-e2e-reconnect"};
    std::unique_ptr<ServerProcess> server;
};

// A table of cuts, each of its own two new accounts: the cut player's client reconnects by itself,
// both screens show what they showed before the cut, cell by cell, and the match ends normally:
// the winner 1016 points and the loser 984, as for any match between two new accounts.
TEST_F(Reconnect, ACutConnectionIsTakenBackByItselfAndTheMatchEndsNormally) {
    struct Case {
        const char* name;
        Cut cut;
        When when;
    } cases[] = {
        {"socket closed, placement", Cut::ClientSocket, When::Placement},
        {"socket closed, own turn", Cut::ClientSocket, When::OwnTurn},
        {"socket closed, opponent's turn", Cut::ClientSocket, When::OpponentsTurn},
        {"server side killed, placement", Cut::ServerSide, When::Placement},
        {"server side killed, own turn", Cut::ServerSide, When::OwnTurn},
        {"server side killed, opponent's turn", Cut::ServerSide, When::OpponentsTurn},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        auto ann = NewPlayer();
        auto bob = NewPlayer();
        const std::string suffix = std::to_string(index);
        ASSERT_TRUE(ann->SignUpAndSignIn("Ann" + suffix, "ann" + suffix + "@example.com", "ann-Secret-4431"));
        ASSERT_TRUE(bob->SignUpAndSignIn("Bob" + suffix, "bob" + suffix + "@example.com", "bob-Secret-9127"));
        Meet(*ann, *bob);
        // Ann wins; the cut falls on Ann or Bob as the case wants.
        HeadlessPlayer* cut = ann.get();
        if (c.when != When::Placement) {
            Place(*ann, *bob);
            const bool annOnTurn = ann->MyTurn();
            cut = (c.when == When::OwnTurn) == annOnTurn ? ann.get() : bob.get();
        }
        HeadlessPlayer& other = cut == ann.get() ? *bob : *ann;
        // A few frames so that what the last line did is on the screen.
        StepBoth(
            *ann, *bob, [] { return false; }, 0.2);
        const auto cutBefore = Picture(*cut);
        const auto otherBefore = Picture(other);
        const auto awayLines = other.LogCount("COMMAND OPPONENT_AWAY");

        const auto cutAt = Clock::now();
        CutConnection(*cut, c.cut);
        WaitForResume(*cut, other, cutAt, 0);
        EXPECT_EQ(other.LogCount("COMMAND OPPONENT_AWAY"), awayLines + 1) << "the opponent was told";
        ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return other.LogCount("COMMAND OPPONENT_BACK") > 0; }));
        EXPECT_FALSE(Shown(other.client->Match->section.Find("OpponentAwayBanner")));
        EXPECT_FALSE(Shown(ReconnectingPopup(*cut)));
        EXPECT_FALSE(cut->client->Match->messageDisconnected.ActiveInHierarchy());
        EXPECT_EQ(Picture(*cut), cutBefore);
        EXPECT_EQ(Picture(other), otherBefore);

        if (c.when == When::Placement) {
            Place(*ann, *bob);
        }
        ASSERT_TRUE(PlayToTheEnd(*ann, *bob)) << server->Output() << "Ann:\n"
                                              << LogTail(*ann) << "Bob:\n"
                                              << LogTail(*bob);
        EXPECT_EQ(ann->client->AccountService.myPoints, 1016);
        EXPECT_EQ(bob->client->AccountService.myPoints, 984);
    }
}

// The client goes away mid-match (its connection cut, then the whole client gone, as when the
// process is killed) and is started again within the window: it signs in as usual and is taken
// straight into the match, which ends normally.
TEST_F(Reconnect, AClientStartedAgainWithinTheWindowSignsInAndIsBackInTheMatch) {
    auto ann = NewPlayer();
    auto bob = NewPlayer();
    ASSERT_TRUE(ann->SignUpAndSignIn("Ann", "ann@example.com", "ann-Secret-4431"));
    ASSERT_TRUE(bob->SignUpAndSignIn("Bob", "bob@example.com", "bob-Secret-9127"));
    Meet(*ann, *bob);
    Place(*ann, *bob);
    if (!bob->MyTurn()) {
        ann->ShootNext();
    }
    StepBoth(
        *ann, *bob, [] { return false; }, 0.2);
    const auto before = Picture(*bob);
    const auto order = bob->shotOrder;
    // The settings file outlives the process: the new client finds the match it was closed in.
    const auto running = bob->engine.platform.settings.GetInt(MultiplayerGameManager::MatchRunningSetting);
    ASSERT_TRUE(running.has_value());
    Session(*bob).Client()->Sever();
    bob.reset();

    auto restarted = NewPlayer();
    restarted->engine.platform.settings.SetInt(MultiplayerGameManager::MatchRunningSetting, *running);
    restarted->Tap(restarted->client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(restarted->SettleRequests());
    restarted->client->AccountService.login("bob@example.com", "bob-Secret-9127");
    ASSERT_TRUE(StepBoth(*ann, *restarted, [&] { return InMatch(*restarted); })) << server->Output();
    ASSERT_TRUE(StepBoth(*ann, *restarted, [&] { return restarted->LogHolds("The match was taken back"); }));
    StepBoth(
        *ann, *restarted, [] { return false; }, 0.2);
    // The restarted client never saw the placement: its own fleet and every shot come from the state.
    EXPECT_EQ(Picture(*restarted), before);
    restarted->shotOrder = order;
    ASSERT_TRUE(PlayToTheEnd(*ann, *restarted)) << server->Output();
    EXPECT_EQ(ann->client->AccountService.myPoints, 1016);
    EXPECT_EQ(restarted->client->AccountService.myPoints, 984);
    EXPECT_FALSE(restarted->engine.platform.settings.HasKey(MultiplayerGameManager::MatchRunningSetting));
}

// The window passes: Bob's client is gone for good. Ann sees the wait counting down, then her
// victory; the points are stored once; Bob, back later, is in his lobby with the points moved.
TEST_F(Reconnect, ASeatNotTakenBackInTimeIsTheOpponentsWin) {
    StartServer(3);
    auto ann = NewPlayer();
    auto bob = NewPlayer();
    ASSERT_TRUE(ann->SignUpAndSignIn("Ann", "ann@example.com", "ann-Secret-4431"));
    ASSERT_TRUE(bob->SignUpAndSignIn("Bob", "bob@example.com", "bob-Secret-9127"));
    Meet(*ann, *bob);
    Place(*ann, *bob);
    // Each fires a shot of their own, so that the match moves points.
    for (int shots = 0; shots < 2; ++shots) {
        HeadlessPlayer& shooter = ann->MyTurn() ? *ann : *bob;
        shooter.ShootNext();
        ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->MyTurn() || bob->MyTurn(); }));
    }
    Session(*bob).Client()->Sever();
    bob.reset();

    auto* banner = ann->client->Match->section.Find("OpponentAwayBanner");
    ASSERT_TRUE(ann->StepUntil([&] { return Shown(banner); }));
    auto* text = banner->Find("Text")->GetComponent<TextDisplay>();
    EXPECT_EQ(text->Text(), "Waiting for Bob to reconnect... 3");
    ASSERT_TRUE(ann->StepUntil([&] { return text->Text() == "Waiting for Bob to reconnect... 1"; }));
    ASSERT_TRUE(ann->StepUntil([&] { return ann->Finished(); })) << server->Output();
    EXPECT_FALSE(Shown(banner));
    EXPECT_EQ(ann->client->AccountService.myPoints, 1016);

    auto later = NewPlayer();
    later->Tap(later->client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(later->SettleRequests());
    later->client->AccountService.login("bob@example.com", "bob-Secret-9127");
    ASSERT_TRUE(later->StepUntil([&] { return later->client->Lobby->lobbySection.ActiveInHierarchy(); }));
    EXPECT_EQ(later->client->AccountService.myPoints, 984) << "stored once";
}

// Not a check: the time from a cut to the resumed screen over 20 cuts of one match, printed.
// Run with BRINEFLEET_MEASURE_RESUME=1.
TEST_F(Reconnect, MeasureCutToResumedScreen) {
    if (std::getenv("BRINEFLEET_MEASURE_RESUME") == nullptr) {
        GTEST_SKIP() << "set BRINEFLEET_MEASURE_RESUME=1 to measure";
    }
    auto ann = NewPlayer();
    auto bob = NewPlayer();
    ASSERT_TRUE(ann->SignUpAndSignIn("Ann", "ann@example.com", "ann-Secret-4431"));
    ASSERT_TRUE(bob->SignUpAndSignIn("Bob", "bob@example.com", "bob-Secret-9127"));
    Meet(*ann, *bob);
    Place(*ann, *bob);
    // Frames as the program runs them: 60 a second, each moving the game clock by the wall time it
    // took, so that the back-off's pauses are real seconds.
    const auto realTimeFrames = [&](const std::function<bool()>& done) {
        auto last = Clock::now();
        const auto deadline = last + std::chrono::seconds(15);
        while (!done() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            const auto now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
            ann->engine.Step(elapsed);
            bob->engine.Step(elapsed);
        }
        return done();
    };
    std::vector<double> seconds;
    for (int cut = 0; cut < 20; ++cut) {
        const auto before = bob->LogCount("The match was taken back");
        const auto cutAt = Clock::now();
        CutConnection(*bob, cut % 2 == 0 ? Cut::ClientSocket : Cut::ServerSide);
        ASSERT_TRUE(realTimeFrames([&] {
            return bob->LogCount("The match was taken back") > before && !Session(*bob).Reconnecting();
        }));
        seconds.push_back(std::chrono::duration<double>(Clock::now() - cutAt).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("cut to resumed screen over %zu cuts: median %.3f s, min %.3f s, max %.3f s\n",
                seconds.size(), (seconds[9] + seconds[10]) / 2, seconds.front(), seconds.back());
    ASSERT_TRUE(PlayToTheEnd(*ann, *bob));
}

} // namespace
} // namespace bf::e2e
