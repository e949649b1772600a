#include "account/Services.h"
#include "board/BoardSquare.h"
#include "board/MiniBoard.h"
#include "common/LineSplitter.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "screens/MatchHistory.h"
#include "screens/MatchReplay.h"
#include "server/support/TempFolder.h"
#include "support/HttpsTestServer.h"
#include "ui/Art.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace bf::e2e {
namespace {

// A player made of a bare TLS connection to the game server, so a test can drop it the way a killed
// process does: the socket closed with no TLS close.
class BareTlsPlayer {
public:
    explicit BareTlsPlayer(int port) : context_(SSL_CTX_new(TLS_client_method())) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("connect");
        }
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) {
            throw std::runtime_error("TLS handshake");
        }
    }
    ~BareTlsPlayer() {
        Drop();
        SSL_CTX_free(context_);
    }

    void Send(const std::string& line) {
        const std::string text = line + "\n";
        SSL_write(ssl_, text.data(), static_cast<int>(text.size()));
    }

    // Reads lines until one starts with `command` (answers it) or the connection ends or 10 s pass
    // (empty); `meanwhile` runs while nothing has arrived (the other client's frames).
    std::string WaitFor(const std::string& command, const std::function<void()>& meanwhile) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto line = lines_.Next()) {
                if (line->starts_with(command)) {
                    return std::string(*line);
                }
                continue;
            }
            pollfd readable{fd_, POLLIN, 0};
            if (SSL_pending(ssl_) == 0 && ::poll(&readable, 1, 1) == 0) {
                meanwhile();
                continue;
            }
            char chunk[4096];
            const int got = SSL_read(ssl_, chunk, sizeof chunk);
            if (got <= 0) {
                return {};
            }
            lines_.Append(std::string_view(chunk, static_cast<std::size_t>(got)));
        }
        return {};
    }

    // Closes the socket without a TLS close, as the kernel does for a killed process.
    void Drop() {
        if (ssl_ != nullptr) {
            ::close(fd_);
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
    }

private:
    SSL_CTX* context_;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    LineSplitter lines_;
};

// Two people on one machine: two whole clients against the real server program (account service
// and game server), with no bots so that they meet each other.
class WholeSystem : public testing::Test {
protected:
    WholeSystem() : server(std::make_unique<ServerProcess>(folder.Path(), Arguments())) {
        ann.UseClientConfig(server->ClientConfig());
        bob.UseClientConfig(server->ClientConfig());
    }

    // A dropped player's seat is held briefly, so that a test of a player gone for good sees the
    // end soon.
    static std::vector<std::string> Arguments() {
        return {"--bots", "0", "--concurrent-hashes", "2", "--reconnect-seconds", "2"};
    }

    // Runs frames of both clients until the condition holds.
    bool StepBoth(const std::function<bool()>& condition, double wallSeconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            ann.engine.Step();
            bob.StepUntil([] { return true; });
            bob.engine.Step();
        }
        return true;
    }

    // Both sign up and sign in, search, meet and open the match.
    void BothReachTheMatch() {
        ASSERT_TRUE(ann.SignUpAndSignIn("Ann", "ann@example.com", AnnPassword)) << server->Output();
        ASSERT_TRUE(bob.SignUpAndSignIn("Bob", "bob@example.com", BobPassword)) << server->Output();
        ann.Tap(ann.client->Lobby->randomOpponentButton.Object());
        bob.Tap(bob.client->Lobby->randomOpponentButton.Object());
        ASSERT_TRUE(StepBoth([&] {
            return ann.client->Match->section.ActiveInHierarchy() &&
                   bob.client->Match->section.ActiveInHierarchy();
        })) << server->Output();
    }

    void BothPlace() {
        ann.Tap(ann.client->Match->readyButton.Object());
        bob.Tap(bob.client->Match->readyButton.Object());
        ASSERT_TRUE(StepBoth([&] { return ann.MyTurn() || bob.MyTurn(); })) << server->Output();
        // Ann aims at Bob's fleet; Bob shoots the water around Ann's, so Ann wins in 14 shots.
        ann.shotOrder = bob.FleetCells();
        const auto annFleet = ann.FleetCells();
        bob.shotOrder.clear();
        for (int cell = 0; cell < 100; ++cell) {
            if (std::find(annFleet.begin(), annFleet.end(), cell) == annFleet.end()) {
                bob.shotOrder.push_back(cell);
            }
        }
    }

    // Shoots in turns until both result screens show.
    bool PlayBothToTheResult() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!(ann.Finished() && bob.Finished())) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (HeadlessPlayer* player : {&ann, &bob}) {
                if (!player->Finished() && player->MyTurn()) {
                    player->ShootNext();
                }
            }
            StepBoth([] { return true; });
            ann.engine.Step();
            bob.engine.Step();
        }
        return true;
    }

    // No log line of any client, nor the server's output, holds a password, a session string, a
    // reset token or an identity token.
    void ExpectNoSecretInAnyLog(std::vector<std::string> secrets,
                                const std::vector<const HeadlessPlayer*>& others) {
        secrets.insert(secrets.end(), {AnnPassword, BobPassword});
        std::vector<const HeadlessPlayer*> players = {&ann, &bob};
        players.insert(players.end(), others.begin(), others.end());
        for (const HeadlessPlayer* player : players) {
            if (auto session = player->client->AccountService.sessionString) {
                secrets.push_back(*session);
            }
        }
        const std::string serverOutput = server->Output();
        for (const auto& secret : secrets) {
            for (const HeadlessPlayer* player : players) {
                EXPECT_FALSE(player->LogHolds(secret)) << secret;
            }
            EXPECT_EQ(serverOutput.find(secret), std::string::npos) << secret;
        }
    }

    // Ann forgets her password: her client asks for a reset, and she follows the mailed link (from
    // the server's outbox) to its form and sets a new one, as her browser would. Answers the token.
    std::string ResetAnnsPassword() {
        ann.client->AccountService.requestPasswordReset("ann@example.com");
        EXPECT_TRUE(ann.SettleRequests());
        // The service mails after its reply, from a worker: the mail may come a little later.
        std::string mail;
        std::smatch link;
        const std::regex pattern("/reset_password\\?token=([0-9a-f]{64})");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::regex_search(mail, link, pattern) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "data" / "outbox")) {
                std::ifstream file(entry.path());
                mail.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            }
        }
        if (!std::regex_search(mail, link, pattern)) {
            ADD_FAILURE() << "no reset link in the mail: " << mail;
            return {};
        }
        const std::string token = link[1];
        httplib::SSLClient browser("127.0.0.1", server->AccountPort());
        browser.set_ca_cert_path((folder.Path() / "data" / "tls" / "ca.pem").c_str());
        browser.enable_server_certificate_verification(true);
        const auto page = browser.Get(("/reset_password?token=" + token).c_str());
        EXPECT_TRUE(page && page->status == 200);
        const auto set = browser.Post(
            "/reset_password",
            httplib::Params{{"token", token}, {"password", AnnNewPassword}, {"confirm", AnnNewPassword}});
        EXPECT_TRUE(set && set->body.find("Password changed") != std::string::npos);
        return token;
    }

    static constexpr const char* AnnPassword = "ann-Secret-4431";
    static constexpr const char* BobPassword = "bob-Secret-9127";
    static constexpr const char* AnnNewPassword = "ann-Renewed-6620";

    bfs::TempFolder folder{"brinefleet-e2e"};
    std::unique_ptr<ServerProcess> server;
    HeadlessPlayer ann;
    HeadlessPlayer bob;
};

// A whole match from sign-up to both result screens and the leaderboard; then a password reset and
// a development-provider sign-in, and over the whole run no log holds a secret.
TEST_F(WholeSystem, FromSignUpToTheResultWithBothPointsStoredAndOnTheLeaderboard) {
    BothReachTheMatch();
    BothPlace();
    ASSERT_TRUE(PlayBothToTheResult()) << server->Output();

    auto& annServices = ann.client->AccountService;
    auto& bobServices = bob.client->AccountService;
    EXPECT_GT(annServices.myPoints, 1000);
    EXPECT_LT(bobServices.myPoints, 1000);
    EXPECT_EQ(annServices.myPoints + bobServices.myPoints, 2000);

    // The store holds what the result screens show: the leaderboard lists both with those points.
    annServices.getLeaderboard();
    ASSERT_TRUE(ann.SettleRequests());
    std::map<std::string, int> board;
    for (const auto& row : annServices.leaderBoardItemsList) {
        board[row.username.value_or("")] = row.points;
    }
    EXPECT_EQ(board["Ann"], annServices.myPoints);
    EXPECT_EQ(board["Bob"], bobServices.myPoints);

    // The run goes on through a password reset and a sign-in with the development provider, whose
    // reset token and identity token must stay out of every log as well.
    const std::string resetToken = ResetAnnsPassword();
    const auto signIns = ann.LogCount("HttpsServicesOnOnLogin success: true");
    annServices.login("ann@example.com", AnnNewPassword);
    ASSERT_TRUE(ann.SettleRequests());
    EXPECT_EQ(ann.LogCount("HttpsServicesOnOnLogin success: true"), signIns + 1)
        << "the new password signs in";

    HeadlessPlayer cay;
    cay.UseClientConfig(server->ClientConfig());
    cay.Tap(cay.client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(cay.SettleRequests());
    const std::string identityToken = "dev:cay-identity-5813";
    cay.client->AccountService.googleLogin(identityToken, "Cay");
    ASSERT_TRUE(cay.SettleRequests());
    EXPECT_EQ(cay.client->AccountService.myUsername, "Cay");

    ExpectNoSecretInAnyLog({resetToken, AnnNewPassword, identityToken}, {&cay});
}

// Bob's client goes mid-match without a word (its socket closed, no TLS close): Ann wins, the server
// stores both players' points, and Ann's client plays on.
TEST_F(WholeSystem, AnOpponentGoneMidMatchWithoutATlsCloseLeavesTheOtherTheWinWithStoredPoints) {
    ASSERT_TRUE(ann.SignUpAndSignIn("Ann", "ann@example.com", AnnPassword)) << server->Output();
    ASSERT_TRUE(bob.SignUpAndSignIn("Bob", "bob@example.com", BobPassword)) << server->Output();
    BareTlsPlayer gone(server->GamePort());
    gone.Send("AUTH bob@example.com " + bob.client->AccountService.sessionString.value_or("") +
              " 9999 linux");
    gone.Send("FIND_MATCH");
    ann.Tap(ann.client->Lobby->randomOpponentButton.Object());
    const auto annSteps = [&] { ann.engine.Step(); };
    ASSERT_FALSE(gone.WaitFor("MATCH_FOUND", annSteps).empty()) << server->Output();
    ASSERT_TRUE(ann.StepUntil([&] { return ann.client->Match->section.ActiveInHierarchy(); }));
    gone.Send("PLACE_SHIPS 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    ann.Tap(ann.client->Match->readyButton.Object());
    ASSERT_FALSE(gone.WaitFor("SHOOTING_STARTS", annSteps).empty());
    gone.Drop();

    ASSERT_TRUE(ann.StepUntil([&] { return ann.Finished(); })) << server->Output();
    EXPECT_GT(ann.client->AccountService.myPoints, 1000);
    ann.client->AccountService.getLeaderboard();
    ASSERT_TRUE(ann.SettleRequests());
    std::map<std::string, int> board;
    for (const auto& row : ann.client->AccountService.leaderBoardItemsList) {
        board[row.username.value_or("")] = row.points;
    }
    EXPECT_EQ(board["Ann"], ann.client->AccountService.myPoints);
    EXPECT_LT(board["Bob"], 1000);

    // Ann's client is usable: back to the lobby and a new search is under way.
    ann.engine.StepSeconds(3);
    ann.Tap(ann.client->Match->playAgainButton.Object());
    ASSERT_TRUE(ann.StepUntil([&] { return ann.client->Lobby->lobbySection.ActiveInHierarchy(); }));
}

// The account service answering 500, garbage, or nothing within the time limit: each sign-in from
// the login screen ends (the wait indicator goes) with the screen usable, and the next sign-in with
// the real service opens the lobby. The password never reaches the log.
TEST_F(WholeSystem, AnAccountServiceAnswering500GarbageOrNothingLeavesTheLoginScreenUsable) {
    auto& services = ann.client->AccountService;
    auto& login = *ann.client->Login;
    auto& config = ann.engine.platform.configuration;
    ann.Tap(ann.client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(ann.SettleRequests());
    services.registerUser("Ann", "ann@example.com", AnnPassword);
    ASSERT_TRUE(ann.SettleRequests());
    const std::string realUrl = config.GetString(Configuration::AccountServiceUrl);
    const std::string realCa = config.GetString(Configuration::HttpCaBundle);

    const auto signIn = [&] {
        login.Username.input.SetText("ann@example.com");
        login.Password.input.SetText(AnnPassword);
        ann.Tap(login.LoginButton.Object());
        ann.engine.Step();
        return ann.StepUntil([&] { return !login.LoadingPopup.ActiveSelf(); }, 8);
    };
    test::HttpsTestServer broken;
    config.Set(Configuration::AccountServiceUrl, broken.BaseUrl());
    config.Set(Configuration::HttpCaBundle, test::HttpsTestServer::CaBundlePath());
    config.Set(Configuration::HttpTotalTimeoutSeconds, "1");
    const test::HttpsTestServer::Reply replies[] = {
        {500, "Internal Server Error", "<h1>oops</h1>", false},
        {200, "OK", "{\"hasError\":false,\"session\":", false},
        {200, "OK", "\x89PNG\r\n\x1a\n garbage", false},
        {200, "OK", "", true},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        broken.ReplyWith(reply);
        ASSERT_TRUE(signIn());
        EXPECT_TRUE(login.LoginSection.ActiveInHierarchy());
        EXPECT_FALSE(ann.client->Lobby->lobbySection.ActiveInHierarchy());
        // No answer of the service's came back: the box says so, and its OK gives the screen back.
        ASSERT_TRUE(login.LoginError.box.ActiveSelf());
        EXPECT_EQ(login.LoginError.box.Find("Text")->GetComponent<TextDisplay>()->Text(),
                  "Could not reach the server.");
        ann.Tap(login.LoginError.ok.Object());
        EXPECT_FALSE(login.LoginError.box.ActiveSelf());
    }

    config.Set(Configuration::AccountServiceUrl, realUrl);
    config.Set(Configuration::HttpCaBundle, realCa);
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(ann.StepUntil([&] { return ann.client->Lobby->lobbySection.ActiveInHierarchy(); }));
    EXPECT_FALSE(ann.LogHolds(AnnPassword));
}

// The server killed with SIGKILL in each phase, then started again on the same ports with the same
// data: each client says the connection was lost (or still searches, with Stop at hand), gets back
// to the lobby, and the two meet again in a new match; the points of the finished match stay.
TEST_F(WholeSystem, TheServerKilledInEachPhaseAndRestartedLeavesBothClientsUsable) {
    enum class Phase { Search, MatchFound, Placement, Shooting, Result };
    for (const Phase phase :
         {Phase::Search, Phase::MatchFound, Phase::Placement, Phase::Shooting, Phase::Result}) {
        SCOPED_TRACE(static_cast<int>(phase));
        bfs::TempFolder caseFolder{"brinefleet-e2e-kill"};
        const auto [firstGamePort, firstAccountPort] = ServerProcess::RestartablePorts();
        server =
            std::make_unique<ServerProcess>(caseFolder.Path(), Arguments(), firstGamePort, firstAccountPort);
        HeadlessPlayer a;
        HeadlessPlayer b;
        a.UseClientConfig(server->ClientConfig());
        b.UseClientConfig(server->ClientConfig());
        // With the server gone the clients' attempts to take the match back fail: they give up
        // after a second and say the connection was lost.
        for (HeadlessPlayer* p : {&a, &b}) {
            p->engine.platform.configuration.Set(Configuration::ServerReconnectSeconds, "1");
        }
        ASSERT_TRUE(a.SignUpAndSignIn("Ann", "ann@example.com", AnnPassword));
        ASSERT_TRUE(b.SignUpAndSignIn("Bob", "bob@example.com", BobPassword));
        const auto stepBoth = [&](const std::function<bool()>& condition) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!condition() && std::chrono::steady_clock::now() < deadline) {
                a.StepUntil([] { return true; });
                a.engine.Step();
                b.engine.Step();
            }
            return condition();
        };
        const auto inMatch = [&](HeadlessPlayer& p) { return p.client->Match->section.ActiveInHierarchy(); };
        const auto inLobby = [&](HeadlessPlayer& p) {
            return p.client->Lobby->lobbySection.ActiveInHierarchy();
        };

        a.Tap(a.client->Lobby->randomOpponentButton.Object());
        if (phase != Phase::Search) {
            b.Tap(b.client->Lobby->randomOpponentButton.Object());
        }
        // Each phase reached before the kill.
        switch (phase) {
        case Phase::Search:
            // Connected, signed in and queued: a few round trips on loopback.
            a.StepUntil([] { return false; }, 0.3);
            break;
        case Phase::MatchFound:
            ASSERT_TRUE(stepBoth([&] {
                return a.client->Lobby->startingMatchSection.ActiveInHierarchy() &&
                       b.client->Lobby->startingMatchSection.ActiveInHierarchy();
            }));
            break;
        case Phase::Placement:
            ASSERT_TRUE(stepBoth([&] { return inMatch(a) && inMatch(b); }));
            break;
        case Phase::Shooting:
        case Phase::Result:
            ASSERT_TRUE(stepBoth([&] { return inMatch(a) && inMatch(b); }));
            a.Tap(a.client->Match->readyButton.Object());
            b.Tap(b.client->Match->readyButton.Object());
            ASSERT_TRUE(stepBoth([&] { return a.MyTurn() || b.MyTurn(); }));
            if (phase == Phase::Result) {
                // Each fires a shot first: a match given up before that moves no points.
                bool aShot = false;
                bool bShot = false;
                for (int turn = 0; turn < 20 && !(aShot && bShot); ++turn) {
                    HeadlessPlayer& shooter = a.MyTurn() ? a : b;
                    (&shooter == &a ? aShot : bShot) = true;
                    shooter.ShootNext();
                    ASSERT_TRUE(stepBoth([&] { return a.MyTurn() || b.MyTurn(); }));
                }
                ASSERT_TRUE(aShot && bShot);
                a.Tap(a.client->Match->giveUpButton.Object());
                a.engine.Step();
                a.Tap(a.client->Match->giveUpConfirmButton.Object());
                // The one who gives up is back in the lobby at once; the other sees the result.
                ASSERT_TRUE(stepBoth([&] { return inLobby(a) && b.Finished(); }));
            }
            break;
        }
        const int bobPoints = b.client->AccountService.myPoints;

        server->Kill();
        const auto lostOrBack = [&](HeadlessPlayer& p) {
            auto& match = *p.client->Match;
            return match.messageDisconnected.ActiveInHierarchy() || p.Finished() ||
                   (inLobby(p) && !p.client->Lobby->startingMatchSection.ActiveInHierarchy());
        };
        ASSERT_TRUE(stepBoth([&] { return lostOrBack(a) && lostOrBack(b); }));
        // Back to the lobby: OK on the message, Back on the result screen, Stop on the search.
        for (HeadlessPlayer* p : {&a, &b}) {
            auto& match = *p->client->Match;
            stepBoth([&] { return !p->client->Lobby->startingMatchSection.ActiveInHierarchy(); });
            const auto backInLobby = [&] {
                return inLobby(*p) && !p->client->Lobby->searchGameModal.ActiveInHierarchy();
            };
            // The loss may also be told on top of the result screen: OK first, then nothing is left.
            for (int attempt = 0; attempt < 3 && !backInLobby(); ++attempt) {
                if (match.messageDisconnected.ActiveInHierarchy()) {
                    p->Tap(match.disconnectedOkButton.Object());
                } else if (p->Finished()) {
                    p->engine.StepSeconds(3);
                    p->Tap(match.backButton.Object());
                } else if (p->client->Lobby->searchGameModal.ActiveInHierarchy()) {
                    p->Tap(p->client->Lobby->stopSearchingButton.Object());
                }
                stepBoth([&] { return backInLobby() || match.messageDisconnected.ActiveInHierarchy(); });
            }
            ASSERT_TRUE(backInLobby()) << (p == &a ? "Ann" : "Bob");
        }

        // The server comes back; both search again and meet.
        const int gamePort = server->GamePort();
        const int accountPort = server->AccountPort();
        server = std::make_unique<ServerProcess>(caseFolder.Path(), Arguments(), gamePort, accountPort);
        a.Tap(a.client->Lobby->randomOpponentButton.Object());
        b.Tap(b.client->Lobby->randomOpponentButton.Object());
        ASSERT_TRUE(stepBoth([&] { return inMatch(a) && inMatch(b); })) << server->Output() << "--- Ann\n"
                                                                        << a.LogTail() << "--- Bob\n"
                                                                        << b.LogTail();
        // The new match shows no word of the old loss.
        EXPECT_FALSE(a.client->Match->messageDisconnected.ActiveInHierarchy());
        EXPECT_FALSE(b.client->Match->messageDisconnected.ActiveInHierarchy());
        if (phase == Phase::Result) {
            EXPECT_EQ(b.client->AccountService.myPoints, bobPoints);
            EXPECT_GT(bobPoints, 1000);
        }
    }
}

// A board as one letter per cell, X + 10 * Y: X a hit, o a miss, . no shot.
using ShotMap = std::string;

// What a player's match screen shows at the result: the opponent's side (the shooting grid) and
// the own fleet (the mini board) with the shots on them.
std::pair<ShotMap, ShotMap> MatchScreenShots(const HeadlessPlayer& player) {
    ShotMap theirs(100, '.');
    ShotMap mine(100, '.');
    auto& board = player.client->Match->board;
    for (std::size_t k = 0; k < 100; ++k) {
        const auto* square = board.cells[k]->GetComponent<BoardSquare>();
        theirs[k] = square->ShotSucceed->ActiveSelf() ? 'X' : square->ShotMissed->ActiveSelf() ? 'o' : '.';
        const auto* mini = board.miniBoard.Squares[k];
        mine[k] = mini->ShotAlternative->ActiveSelf() ? 'X' : mini->ShotMissed->ActiveSelf() ? 'o' : '.';
    }
    return {theirs, mine};
}

// What the replay screen's two boards show now.
std::pair<ShotMap, ShotMap> ReplayScreenShots(const MatchReplay& replay) {
    const auto read = [](const MatchReplay::BoardCells& cells) {
        ShotMap map(100, '.');
        for (std::size_t k = 0; k < 100; ++k) {
            const auto* marker = cells.markers[k];
            if (marker->Object().ActiveSelf()) {
                map[k] = marker->image == Art::HitMarker ? 'X' : 'o';
            }
        }
        return map;
    };
    return {read(replay.opponent), read(replay.own)};
}

// Two real matches, Ann winning the first and Bob the second: both histories hold them with the
// points the result screens showed, the replay screen of each player ends on the boards that
// player's match screen showed, and a third player is refused either match.
TEST_F(WholeSystem, HistoryAndReplayHoldTwoRealMatchesAsThePlayersSawThem) {
    BothReachTheMatch();
    BothPlace();
    ASSERT_TRUE(PlayBothToTheResult()) << server->Output();
    auto& annServices = ann.client->AccountService;
    auto& bobServices = bob.client->AccountService;
    const int annAfterFirst = annServices.myPoints;
    const int bobAfterFirst = bobServices.myPoints;

    for (HeadlessPlayer* player : {&ann, &bob}) {
        player->engine.StepSeconds(3);
        player->Tap(player->client->Match->backButton.Object());
    }
    ASSERT_TRUE(StepBoth([&] {
        return ann.client->Lobby->lobbySection.ActiveInHierarchy() &&
               bob.client->Lobby->lobbySection.ActiveInHierarchy();
    }));
    ann.Tap(ann.client->Lobby->randomOpponentButton.Object());
    bob.Tap(bob.client->Lobby->randomOpponentButton.Object());
    ASSERT_TRUE(StepBoth([&] {
        return ann.client->Match->section.ActiveInHierarchy() &&
               bob.client->Match->section.ActiveInHierarchy();
    })) << server->Output();
    BothPlace();
    // This time Bob aims and Ann shoots the water.
    ann.shotOrder.clear();
    const auto bobFleet = bob.FleetCells();
    for (int cell = 0; cell < 100; ++cell) {
        if (std::find(bobFleet.begin(), bobFleet.end(), cell) == bobFleet.end()) {
            ann.shotOrder.push_back(cell);
        }
    }
    bob.shotOrder = ann.FleetCells();
    ann.RestartShots();
    bob.RestartShots();
    ASSERT_TRUE(PlayBothToTheResult()) << server->Output();
    const std::map<const HeadlessPlayer*, std::pair<ShotMap, ShotMap>> seen = {{&ann, MatchScreenShots(ann)},
                                                                               {&bob, MatchScreenShots(bob)}};

    struct Expected {
        HeadlessPlayer* player;
        const char* opponent;
        std::vector<std::string> outcomes;
        std::vector<int> before;
        std::vector<int> after;
    };
    const Expected players[] = {
        {&ann, "Bob", {"lost", "won"}, {annAfterFirst, 1000}, {annServices.myPoints, annAfterFirst}},
        {&bob, "Ann", {"won", "lost"}, {bobAfterFirst, 1000}, {bobServices.myPoints, bobAfterFirst}},
    };
    int latestMatch = 0;
    for (const auto& expected : players) {
        SCOPED_TRACE(expected.opponent);
        auto& player = *expected.player;
        auto& client = *player.client;
        player.engine.StepSeconds(3);
        player.Tap(client.Match->backButton.Object());
        ASSERT_TRUE(player.StepUntil([&] { return client.Lobby->lobbySection.ActiveInHierarchy(); }, 5));
        player.Tap(client.HistoryButton->Object());
        auto& history = client.History->Controller;
        ASSERT_TRUE(player.StepUntil([&] { return history.rows[1].object->ActiveInHierarchy(); }));
        const auto& list = client.AccountService.matchHistory;
        ASSERT_EQ(list.size(), 2u);
        const auto& [theirs, mine] = seen.at(&player);
        const auto marks = [](const ShotMap& map) {
            return static_cast<int>(100 - std::count(map.begin(), map.end(), '.'));
        };
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(list[k].opponent, expected.opponent);
            EXPECT_EQ(list[k].outcome, expected.outcomes[k]);
            EXPECT_EQ(list[k].ending, "sunk");
            EXPECT_EQ(list[k].pointsBefore, expected.before[k]);
            EXPECT_EQ(list[k].pointsAfter, expected.after[k]);
        }
        EXPECT_EQ(list[0].shots, marks(theirs) + marks(mine)) << "every shot of the match, both players'";
        latestMatch = list[0].id;

        // The latest match's replay, stepped to its end, shows what the match screen showed. Ann
        // opens it with a touch, Bob by the keyboard: Tab to the latest match's row, Enter.
        if (&player == &ann) {
            player.Tap(*history.rows[0].object);
        } else {
            auto* row = history.rows[0].object->GetComponent<GenericButton>();
            for (int press = 0; press < 30 && client.Keyboard.Focused() != row; ++press) {
                player.engine.PressKey(Key::Tab);
            }
            player.engine.PressKey(Key::Enter);
        }
        auto& replay = client.Replay->Controller;
        ASSERT_TRUE(player.StepUntil([&] { return replay.Boards().has_value(); }))
            << client.Replay->Status.Text();
        replay.PlayPause();
        while (replay.Step() < replay.Boards()->ShotCount()) {
            player.engine.PressKey(Key::Right);
        }
        const auto [replayTheirs, replayMine] = ReplayScreenShots(replay);
        EXPECT_EQ(replayTheirs, theirs);
        EXPECT_EQ(replayMine, mine);
    }

    HeadlessPlayer cay;
    cay.UseClientConfig(server->ClientConfig());
    ASSERT_TRUE(cay.SignUpAndSignIn("Cay", "cay@example.com", "cay-Secret-2290"));
    auto& cayServices = cay.client->AccountService;
    std::vector<std::string> refusals;
    auto listening = cayServices.onGetMatchReplayCompleted.Subscribe(
        [&](Services&, const ServicesEventArgs& e) { refusals.push_back(e.error.value_or("accepted")); });
    for (const int id : {latestMatch, latestMatch - 1}) {
        cayServices.getMatchReplay(id);
        ASSERT_TRUE(cay.SettleRequests());
        EXPECT_FALSE(cayServices.matchReplay) << id;
    }
    listening.Disconnect();
    EXPECT_EQ(refusals, std::vector<std::string>(2, "That match is not in your logbook."));
    cayServices.getMatchHistory();
    ASSERT_TRUE(cay.SettleRequests());
    EXPECT_TRUE(cayServices.matchHistory.empty());
}

} // namespace
} // namespace bf::e2e
