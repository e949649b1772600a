#include "ServiceFixture.h"
#include "common/Boat.h"
#include "net/MultiplayerGameManager.h"
#include "server/gameservice/GameService.h"
#include "server/matchsupport/HeadlessSeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace bfs::test {
namespace {

// The account service and the game server as the program runs them, on one SQLite store and one
// certificate, both on ports of the system's choosing. Players register and sign in with the
// client's own Services over HTTPS and take the session the service gave them to the game server.
class SignedInMatch : public ServiceFixture {
protected:
    SignedInMatch() {
        config.dataFolder = folder.Path().string();
        config.network.gamePort = 0;
        config.game.bots = 0; // the two people meet each other
    }

    ~SignedInMatch() override {
        if (game) {
            game->Stop();
        }
    }

    void StartGame() {
        game = std::make_unique<GameService>(
            ServerContext{config, *store, certificates, gameProgramLog, SystemWallClock, &online});
        const auto description = game->Description();
        gamePort = std::stoi(description.substr(description.rfind(':') + 1));
    }

    // Registers and signs in through the account service, then seats the player at the game server
    // with the email and session string the client now holds.
    std::unique_ptr<HeadlessSeat> SignedInSeat(const std::string& username, const std::string& email) {
        RegisterAndSignIn(username, email, "long enough " + username);
        if (HasFailure() || !services.sessionString) {
            ADD_FAILURE() << username << " has no session after signing in";
            return nullptr;
        }
        return std::make_unique<HeadlessSeat>(gamePort, certificates.thumbprint, email,
                                              *services.sessionString);
    }

    int StoredPoints(const std::string& email) {
        const auto account = store->FindAccountByEmail(email);
        return account ? account->points : -1;
    }

    ServerConfig config;
    // Shared by both services, as the program shares it.
    OnlinePlayers online;
    std::ostringstream gameLog; // read once the game server has stopped
    ProgramLog gameProgramLog{gameLog};
    std::unique_ptr<GameService> game;
    int gamePort = 0;
};

// The fleet both send: legal, so the server keeps it.
std::vector<std::shared_ptr<bf::Boat>> Fleet() {
    return {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 2, 3, true),
            std::make_shared<bf::Boat>(0, 4, 4, true), std::make_shared<bf::Boat>(0, 6, 5, true)};
}

// "result won 1000 1016 1000 984": the player's new points (field 3) and the opponent's (field 5).
std::pair<int, int> NewPoints(const std::string& result) {
    std::istringstream in(result);
    std::string word, outcome;
    int myOld = 0, myNew = 0, theirOld = 0, theirNew = 0;
    in >> word >> outcome >> myOld >> myNew >> theirOld >> theirNew;
    return {myNew, theirNew};
}

TEST_F(SignedInMatch, PlayersSignedInThroughTheAccountServicePlayAMatchAndTheLeaderboardShowsThePoints) {
    StartService();
    StartGame();
    auto ann = SignedInSeat("Ann", "ann@example.com");
    auto bob = SignedInSeat("Bob", "bob@example.com");
    ASSERT_TRUE(ann && bob);

    ann->Search();
    bob->Search();
    ASSERT_EQ(ann->WaitFor("found").rfind("found Bob ", 0), 0u);
    ASSERT_EQ(bob->WaitFor("found").rfind("found Ann ", 0), 0u);
    ann->manager->PlaceShips(Fleet());
    bob->manager->PlaceShips(Fleet());
    const auto annFleet = HeadlessSeat::FleetCells(ann->WaitFor("placed"));
    const auto bobFleet = HeadlessSeat::FleetCells(bob->WaitFor("placed"));
    ASSERT_EQ(bobFleet.size(), 14u);
    ASSERT_FALSE(ann->WaitFor("starts").empty());
    ASSERT_FALSE(bob->WaitFor("starts").empty());

    // Ann sinks Bob's fleet; Bob shoots the water beside Ann's.
    std::size_t annHits = 0;
    int bobCell = 99;
    while (annHits < bobFleet.size()) {
        HeadlessSeat& shooter = ann->myTurn ? *ann : *bob;
        HeadlessSeat& target = ann->myTurn ? *bob : *ann;
        if (ann->myTurn) {
            const auto [x, y] = bobFleet[annHits++];
            ann->manager->Shoot(x, y);
        } else {
            while (std::find(annFleet.begin(), annFleet.end(), std::pair{bobCell % 10, bobCell / 10}) !=
                   annFleet.end()) {
                --bobCell;
            }
            bob->manager->Shoot(bobCell % 10, bobCell / 10);
            --bobCell;
        }
        ASSERT_FALSE(shooter.WaitFor("shot mine").empty()) << annHits;
        ASSERT_FALSE(target.WaitFor("shot theirs").empty()) << annHits;
    }

    const std::string annResult = ann->WaitFor("result");
    const std::string bobResult = bob->WaitFor("result");
    ASSERT_EQ(annResult.rfind("result won ", 0), 0u) << annResult;
    ASSERT_EQ(bobResult.rfind("result lost ", 0), 0u) << bobResult;
    const auto [annPoints, bobPointsSeenByAnn] = NewPoints(annResult);
    const auto [bobPoints, annPointsSeenByBob] = NewPoints(bobResult);
    EXPECT_GT(annPoints, bobPoints);
    EXPECT_EQ(annPointsSeenByBob, annPoints);
    EXPECT_EQ(bobPointsSeenByAnn, bobPoints);

    // The result is in the store before GAME_RESULT goes out, and the leaderboard reply carries it.
    EXPECT_EQ(StoredPoints("ann@example.com"), annPoints);
    EXPECT_EQ(StoredPoints("bob@example.com"), bobPoints);
    services.getLeaderboard();
    ASSERT_TRUE(Settle());
    std::map<std::string, int> board;
    for (const auto& row : services.leaderBoardItemsList) {
        board[row.username.value_or("")] = row.points;
    }
    EXPECT_EQ(board, (std::map<std::string, int>{{"Ann", annPoints}, {"Bob", bobPoints}}));

    game->Stop();
    game.reset();
    const std::string log = gameLog.str();
    EXPECT_NE(log.find("won (sunk)"), std::string::npos) << log;
    EXPECT_EQ(log.find(*services.sessionString), std::string::npos) << "a session string in the log";
}

// The friends list says who is signed in to the game server: online while the friend's connection
// is signed in, offline once it has gone.
TEST_F(SignedInMatch, TheFriendsListShowsAFriendOnlineOnlyWhileSignedInToTheGameServer) {
    settings.isOnline = [this](AccountId account) { return online.IsOnline(account); };
    StartService();
    StartGame();
    auto bob = SignedInSeat("Bob", "bob@example.com");
    ASSERT_TRUE(bob);
    RegisterAndSignIn("Ann", "ann@example.com", "long enough Ann");
    ASSERT_TRUE(Await(services.onAddFriendCompleted, [&] { services.addFriend("Bob"); }).success);
    const auto bobOnline = [&] {
        const auto listed = Await(services.onGetFriendsListCompleted, [&] { services.getFriendsList(); });
        EXPECT_TRUE(listed.success);
        EXPECT_EQ(services.resultFriendsList.size(), 1u);
        return !services.resultFriendsList.empty() && services.resultFriendsList[0].online;
    };
    const auto eventually = [&](bool wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bobOnline() != wanted) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Bob's frames carry his sign-in; once his seat is gone only the server's notice of
            // the close is awaited.
            if (bob) {
                bob->engine.Step();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return true;
    };
    EXPECT_FALSE(bobOnline()) << "signed in to the account service only";
    bob->Search();
    EXPECT_TRUE(eventually(true)) << "Bob's seat has signed in to the game server";
    EXPECT_EQ(services.resultFriendsList[0].points, StartingPoints);
    bob.reset();
    EXPECT_TRUE(eventually(false)) << "Bob's connection has closed";
}

} // namespace
} // namespace bfs::test
