#include "account/Services.h"
#include "board/BoardSquare.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "match/GamePlayController.h"
#include "net/MultiplayerGameManager.h"
#include "net/NetworkClient.h"
#include "platform/Configuration.h"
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
#include <optional>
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

// When the cut falls: in placement, in the cut player's turn or the opponent's, or with the cut
// player's shot in flight: sent into a connection already cut (the server never has it), or taken
// by the server, whose result is on its way when the connection goes.
enum class When { Placement, OwnTurn, OpponentsTurn, ShotLost, ShotTaken };

// The fleet both players of every scripted match lay, so that what the screens show does not hang
// on who shoots first: sizes 2 to 5, apart from each other.
struct ScriptShip {
    int size;
    int x;
    int y;
    bool horizontal;
};
constexpr ScriptShip ScriptFleet[] = {{2, 0, 0, true}, {3, 9, 0, false}, {4, 2, 9, true}, {5, 4, 2, false}};

// The script fleet's cells, ship by ship: the winner's shots, in order.
std::vector<int> ScriptFleetCells() {
    std::vector<int> cells;
    for (const auto& ship : ScriptFleet) {
        for (int i = 0; i < ship.size; ++i) {
            cells.push_back(ship.horizontal ? ship.x + i + 10 * ship.y : ship.x + 10 * (ship.y + i));
        }
    }
    return cells;
}

// Every cell off the script fleet, row by row: the loser's shots.
std::vector<int> ScriptWaterCells() {
    const auto fleet = ScriptFleetCells();
    std::vector<int> cells;
    for (int cell = 0; cell < 100; ++cell) {
        if (std::find(fleet.begin(), fleet.end(), cell) == fleet.end()) {
            cells.push_back(cell);
        }
    }
    return cells;
}

// One line of a Picture: "grid" or "mini" and the 100 cells.
std::string PictureLine(const std::string& picture, const std::string& name) {
    const auto at = picture.find("\n" + name + " ");
    return at == std::string::npos ? "" : picture.substr(at + 1, picture.find('\n', at + 1) - at - 1);
}

// Whether a player's shooting grid and mini board agree with the other's: each one's shots at the
// other, hits and misses, cell by cell.
bool ViewsAgree(const HeadlessPlayer& a, const HeadlessPlayer& b) {
    const auto pa = Picture(a);
    const auto pb = Picture(b);
    return PictureLine(pa, "grid").substr(5) == PictureLine(pb, "mini").substr(5) &&
           PictureLine(pa, "mini").substr(5) == PictureLine(pb, "grid").substr(5);
}

bool Marked(const HeadlessPlayer& player, int cell) {
    return PictureLine(Picture(player), "grid").at(5 + static_cast<std::size_t>(cell)) != '.';
}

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

    // Lays the script's fleet on the placement board, as a player drags it there.
    static void LayScriptFleet(HeadlessPlayer& p) {
        for (const auto& ship : ScriptFleet) {
            p.client->Match->board.gameBoard.PositionShip(ship.size, ship.x, ship.y, ship.horizontal, false);
        }
    }

    // Both confirm the fleets laid; answers once shooting starts, with the script fleet fixed.
    static void ConfirmFleets(HeadlessPlayer& a, HeadlessPlayer& b) {
        a.Tap(a.client->Match->readyButton.Object());
        b.Tap(b.client->Match->readyButton.Object());
        ASSERT_TRUE(StepBoth(a, b, [&] { return a.MyTurn() || b.MyTurn(); }));
        auto expected = ScriptFleetCells();
        std::sort(expected.begin(), expected.end());
        for (const auto* p : {&a, &b}) {
            auto cells = p->FleetCells();
            std::sort(cells.begin(), cells.end());
            ASSERT_EQ(cells, expected) << "the server fixed the fleet as laid";
        }
    }

    // The script's parts: the winner shoots the fleet's cells, the loser the water.
    static void GiveRoles(HeadlessPlayer& winner, HeadlessPlayer& loser) {
        winner.shotOrder = ScriptFleetCells();
        winner.RestartShots();
        loser.shotOrder = ScriptWaterCells();
        loser.RestartShots();
    }

    // What the two screens show at the end of the scripted match played by a pair that never
    // drops, with the winner shooting first or second; played once for each, on first need.
    struct Screens {
        std::string winner;
        std::string loser;
    };
    const Screens& Undropped(bool winnerFirst) {
        auto& screens = undropped_[winnerFirst ? 1 : 0];
        if (screens) {
            return *screens;
        }
        auto a = NewPlayer();
        auto b = NewPlayer();
        const std::string suffix = winnerFirst ? "First" : "Second";
        EXPECT_TRUE(
            a->SignUpAndSignIn("Steady" + suffix, "steady" + suffix + "@example.com", "ann-Secret-4431"));
        EXPECT_TRUE(b->SignUpAndSignIn("Calm" + suffix, "calm" + suffix + "@example.com", "bob-Secret-9127"));
        Meet(*a, *b);
        LayScriptFleet(*a);
        LayScriptFleet(*b);
        ConfirmFleets(*a, *b);
        HeadlessPlayer& winner = a->MyTurn() == winnerFirst ? *a : *b;
        HeadlessPlayer& loser = &winner == a.get() ? *b : *a;
        GiveRoles(winner, loser);
        EXPECT_TRUE(PlayToTheEnd(winner, loser)) << server->Output();
        EXPECT_EQ(winner.client->AccountService.myPoints, 1016);
        screens = Screens{Picture(winner), Picture(loser)};
        return *screens;
    }

    // Shoots in turns until both result screens show; false at once when a player on turn has no
    // shot left (one was lost), or when the time is up.
    static bool PlayToTheEnd(HeadlessPlayer& a, HeadlessPlayer& b) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!(a.Finished() && b.Finished())) {
            if (Clock::now() > deadline) {
                return false;
            }
            for (HeadlessPlayer* player : {&a, &b}) {
                if (!player->Finished() && player->MyTurn()) {
                    if (!player->ShotsLeft()) {
                        return false;
                    }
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

    // The table of cuts made one way: see below.
    void CutEachMomentOfAMatch(Cut how);

    static GameObject* ReconnectingPopup(HeadlessPlayer& p) {
        return p.client->Match->section.Find("ReconnectingPopup");
    }

    bfs::TempFolder folder{"brinefleet-e2e-reconnect"};
    std::unique_ptr<ServerProcess> server;

private:
    std::optional<Screens> undropped_[2];
};

// A table of cuts, each in a scripted match of its own two new accounts: the cut player's client
// reconnects by itself; right after, its screen shows what it showed before the cut (or, with a
// shot in flight, that shot's result once, the shot sent again if the server never had it), and
// the two screens agree with each other cell by cell; the match ends normally, the winner 1016
// points and the loser 984 as for any match between two new accounts; and at the end both screens
// equal, cell by cell, those of a pair that played the same script and never dropped. One test for
// each way of cutting, each on a server of its own, so that the two may run side by side.
void Reconnect::CutEachMomentOfAMatch(Cut how) {
    struct Case {
        const char* name;
        When when;
    } cases[] = {
        {"placement", When::Placement},
        {"own turn", When::OwnTurn},
        {"opponent's turn", When::OpponentsTurn},
        {"shot sent into the cut", When::ShotLost},
        {"shot's result on its way", When::ShotTaken},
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
        LayScriptFleet(*ann);
        LayScriptFleet(*bob);
        // Ann wins. In placement the cut falls on Ann with her fleet laid but not confirmed; else
        // each fires two shots (Ann's sink the 2-ship), then the cut falls as the case wants.
        HeadlessPlayer* cut = ann.get();
        bool annFirst = false;
        if (c.when != When::Placement) {
            ConfirmFleets(*ann, *bob);
            annFirst = ann->MyTurn();
            GiveRoles(*ann, *bob);
            for (int shots = 0; shots < 4; ++shots) {
                HeadlessPlayer& shooter = ann->MyTurn() ? *ann : *bob;
                shooter.ShootNext();
                ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->MyTurn() || bob->MyTurn(); }));
            }
            const bool cutOnTurn = c.when != When::OpponentsTurn;
            cut = cutOnTurn == ann->MyTurn() ? ann.get() : bob.get();
        }
        HeadlessPlayer& other = cut == ann.get() ? *bob : *ann;
        // A few frames so that what the last line did is on the screen.
        StepBoth(
            *ann, *bob, [] { return false; }, 0.2);
        const auto cutBefore = Picture(*cut);
        const auto otherBefore = Picture(other);
        const auto awayLines = other.LogCount("COMMAND OPPONENT_AWAY");

        const auto cutAt = Clock::now();
        int inFlight = -1;
        const auto shoot = [&] {
            inFlight = cut->TakeNextCell();
            // The grid's own handler, without a frame: nothing the client receives meanwhile is
            // handled before the cut.
            cut->client->Match->controller.onUserShoot(cut->client->Match->board.cells[inFlight]);
        };
        if (c.when == When::ShotLost) {
            CutConnection(*cut, how);
            shoot();
        } else if (c.when == When::ShotTaken) {
            const auto answered = other.LogCount("COMMAND OPPONENT_SHOT_RESULT");
            shoot();
            ASSERT_TRUE(
                other.StepUntil([&] { return other.LogCount("COMMAND OPPONENT_SHOT_RESULT") > answered; }));
            CutConnection(*cut, how);
        } else {
            CutConnection(*cut, how);
        }
        WaitForResume(*cut, other, cutAt, 0);
        EXPECT_EQ(other.LogCount("COMMAND OPPONENT_AWAY"), awayLines + 1) << "the opponent was told";
        ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return other.LogCount("COMMAND OPPONENT_BACK") > 0; }));
        EXPECT_FALSE(Shown(other.client->Match->section.Find("OpponentAwayBanner")));
        EXPECT_FALSE(Shown(ReconnectingPopup(*cut)));
        EXPECT_FALSE(cut->client->Match->messageDisconnected.ActiveInHierarchy());
        if (inFlight < 0) {
            EXPECT_EQ(Picture(*cut), cutBefore);
            EXPECT_EQ(Picture(other), otherBefore);
        } else {
            // The shot's result comes once: from the state, or as the answer to the shot sent again.
            EXPECT_TRUE(
                StepBoth(*ann, *bob, [&] { return Marked(*cut, inFlight) && ViewsAgree(*cut, other); }))
                << Picture(*cut) << "\n"
                << Picture(other);
            EXPECT_EQ(cut->LogCount("was lost with the connection: sent again"),
                      c.when == When::ShotLost ? 1u : 0u);
        }
        EXPECT_TRUE(ViewsAgree(*ann, *bob)) << Picture(*ann) << "\n" << Picture(*bob);

        if (c.when == When::Placement) {
            ConfirmFleets(*ann, *bob);
            annFirst = ann->MyTurn();
            GiveRoles(*ann, *bob);
        }
        ASSERT_TRUE(PlayToTheEnd(*ann, *bob)) << server->Output() << "Ann:\n"
                                              << LogTail(*ann) << "Bob:\n"
                                              << LogTail(*bob);
        EXPECT_EQ(ann->client->AccountService.myPoints, 1016);
        EXPECT_EQ(bob->client->AccountService.myPoints, 984);
        const auto& undropped = Undropped(annFirst);
        EXPECT_EQ(Picture(*ann), undropped.winner);
        EXPECT_EQ(Picture(*bob), undropped.loser);
    }
    // No shot was fired twice: the server refused none.
    EXPECT_EQ(server->Output().find("ignored at a cell already shot"), std::string::npos) << server->Output();
    EXPECT_EQ(server->Output().find("ignored out of turn"), std::string::npos) << server->Output();
}

TEST_F(Reconnect, ASocketClosedAtAnyMomentIsTakenBackByItselfAndTheMatchEndsAsIfNeverCut) {
    CutEachMomentOfAMatch(Cut::ClientSocket);
}

TEST_F(Reconnect, AServerSideKilledAtAnyMomentIsTakenBackByItselfAndTheMatchEndsAsIfNeverCut) {
    CutEachMomentOfAMatch(Cut::ServerSide);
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

// The client comes back when the server holds no seat for it: the window passed while its network
// was down (here: its reconnections refused until the opponent has won), or the server was killed
// and started again, which loses the seats it held in memory. The server answers "NO_MATCH_HELD";
// the screen shows today's lost-connection box, whose OK leads to the lobby. After a restart no
// points have moved, for either player.
TEST_F(Reconnect, AClientBackWhenNoSeatIsHeldShowsTheLostConnectionBoxAndGoesToTheLobby) {
    enum class Why { WindowPassed, ServerRestarted };
    for (const Why why : {Why::WindowPassed, Why::ServerRestarted}) {
        SCOPED_TRACE(why == Why::WindowPassed ? "window passed" : "server restarted");
        const std::string name = why == Why::WindowPassed ? "window" : "restart";
        const std::vector<std::string> arguments = {
            "--bots", "0", "--concurrent-hashes", "2", "--reconnect-seconds", "2"};
        const auto [firstGamePort, firstAccountPort] = ServerProcess::RestartablePorts();
        server =
            std::make_unique<ServerProcess>(folder.Path() / name, arguments, firstGamePort, firstAccountPort);
        auto ann = NewPlayer();
        auto bob = NewPlayer();
        ASSERT_TRUE(ann->SignUpAndSignIn("Ann", "ann." + name + "@example.com", "ann-Secret-4431"));
        ASSERT_TRUE(bob->SignUpAndSignIn("Bob", "bob." + name + "@example.com", "bob-Secret-9127"));
        // The test's frames run game time faster than the wall clock: the clients' own windows are
        // made long enough that the server's answer, not their clocks, ends their reconnecting.
        for (auto* p : {ann.get(), bob.get()}) {
            p->engine.platform.configuration.Set(Configuration::ServerReconnectSeconds, "600");
        }
        Meet(*ann, *bob);
        Place(*ann, *bob);
        for (int shots = 0; shots < 2; ++shots) {
            HeadlessPlayer& shooter = ann->MyTurn() ? *ann : *bob;
            shooter.ShootNext();
            ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->MyTurn() || bob->MyTurn(); }));
        }
        std::vector<HeadlessPlayer*> told = {bob.get()};
        if (why == Why::WindowPassed) {
            // Bob's network is down for longer than the server's 2 s.
            auto& config = bob->engine.platform.configuration;
            const auto port = config.GetString(Configuration::ServerPort);
            config.Set(Configuration::ServerPort, "1");
            CutConnection(*bob, Cut::ClientSocket);
            ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->Finished(); })) << server->Output();
            EXPECT_EQ(ann->client->AccountService.myPoints, 1016);
            EXPECT_TRUE(Session(*bob).Reconnecting());
            config.Set(Configuration::ServerPort, port);
        } else {
            const int gamePort = server->GamePort();
            const int accountPort = server->AccountPort();
            server->Kill();
            server = std::make_unique<ServerProcess>(folder.Path() / name, arguments, gamePort, accountPort);
            told.push_back(ann.get());
        }
        for (HeadlessPlayer* p : told) {
            ASSERT_TRUE(StepBoth(*ann, *bob,
                                 [&] { return p->client->Match->messageDisconnected.ActiveInHierarchy(); }))
                << server->Output() << p->LogTail();
            EXPECT_TRUE(p->LogHolds("COMMAND NO_MATCH_HELD"));
            EXPECT_FALSE(Session(*p).Reconnecting());
            EXPECT_FALSE(Shown(ReconnectingPopup(*p)));
            p->Tap(p->client->Match->disconnectedOkButton.Object());
            EXPECT_TRUE(p->client->Lobby->lobbySection.ActiveInHierarchy());
            EXPECT_FALSE(p->engine.platform.settings.HasKey(MultiplayerGameManager::MatchRunningSetting));
        }
        if (why == Why::ServerRestarted) {
            // The store's points, as a new sign-in reads them: the lost match moved none.
            for (const char* who : {"ann", "bob"}) {
                auto later = NewPlayer();
                later->Tap(later->client->Start->MultiPlayerButton.Object());
                ASSERT_TRUE(later->SettleRequests());
                later->client->AccountService.login(std::string(who) + "." + name + "@example.com",
                                                    std::string(who) +
                                                        (who[0] == 'a' ? "-Secret-4431" : "-Secret-9127"));
                ASSERT_TRUE(
                    later->StepUntil([&] { return later->client->Lobby->lobbySection.ActiveInHierarchy(); }));
                EXPECT_EQ(later->client->AccountService.myPoints, 1000) << who;
            }
        }
    }
}

// Bob gives up under "Reconnecting...": his screen goes to the lobby at once, and his next
// connection, made unseen once his network is back, gives the seat up on the server, so Ann wins
// then (by "give_up") instead of at the end of the 10 s window; the points move once.
TEST_F(Reconnect, AMatchGivenUpWhileReconnectingIsGivenUpOnTheServerOnceConnected) {
    auto ann = NewPlayer();
    auto bob = NewPlayer();
    ASSERT_TRUE(ann->SignUpAndSignIn("Ann", "ann@example.com", "ann-Secret-4431"));
    ASSERT_TRUE(bob->SignUpAndSignIn("Bob", "bob@example.com", "bob-Secret-9127"));
    bob->engine.platform.configuration.Set(Configuration::ServerReconnectSeconds, "600");
    Meet(*ann, *bob);
    Place(*ann, *bob);
    for (int shots = 0; shots < 2; ++shots) {
        HeadlessPlayer& shooter = ann->MyTurn() ? *ann : *bob;
        shooter.ShootNext();
        ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->MyTurn() || bob->MyTurn(); }));
    }
    auto& config = bob->engine.platform.configuration;
    const auto port = config.GetString(Configuration::ServerPort);
    config.Set(Configuration::ServerPort, "1");
    CutConnection(*bob, Cut::ClientSocket);
    ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return Shown(ReconnectingPopup(*bob)); }));
    auto& match = *bob->client->Match;
    bob->Tap(match.reconnectingGiveUpButton.Object());
    bob->Tap(match.giveUpConfirmButton.Object());
    EXPECT_TRUE(bob->client->Lobby->lobbySection.ActiveInHierarchy());

    const auto givenUpAt = Clock::now();
    config.Set(Configuration::ServerPort, port);
    ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return ann->Finished(); })) << server->Output();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - givenUpAt).count(), 8) << "not the window's end";
    EXPECT_TRUE(ann->LogHolds("COMMAND GAME_RESULT True 1000 1016 1000 984 give_up"));
    ASSERT_TRUE(StepBoth(*ann, *bob, [&] { return bob->client->AccountService.myPoints == 984; }));
    EXPECT_FALSE(match.section.ActiveInHierarchy());
    EXPECT_FALSE(Session(*bob).Reconnecting());
    const auto* connection = Session(*bob).Client();
    EXPECT_TRUE(connection == nullptr || connection->Disconnecting())
        << "the connection made to give it up is closed";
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
