// Two server processes on one store: a player's matches ending on both are each rated from the
// points the store holds when the result is written, and each result shows those points.
#include "server/crypto/Tokens.h"
#include "server/store/Store.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using test::TlsLineClient;

constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";

// One player's line to one server, signed in.
std::unique_ptr<TlsLineClient> SignedIn(int port, const std::string& email, const std::string& session) {
    auto client = std::make_unique<TlsLineClient>(port);
    client->Send("AUTH " + email + " " + session + " 2.0.1 ios");
    return client;
}

// Plays a match between two signed-in lines to the end: both place, each fires one shot, then the
// second gives up. Answers the first's GAME_RESULT line.
std::string FirstWins(TlsLineClient& first, TlsLineClient& second) {
    first.Send("FIND_MATCH");
    second.Send("FIND_MATCH");
    if (!first.ReadUntil("MATCH_FOUND") || !second.ReadUntil("MATCH_FOUND")) {
        return "no match";
    }
    first.Send(Fleet);
    second.Send(Fleet);
    const auto starts = first.ReadUntil("SHOOTING_STARTS");
    second.ReadUntil("SHOOTING_STARTS");
    auto* onTurn = starts && *starts == "SHOOTING_STARTS YOU_FIRST" ? &first : &second;
    for (int shot = 0; shot < 2; ++shot) {
        onTurn->Send("SHOOT 9 9");
        onTurn->ReadUntil("MY_SHOT_RESULT");
        onTurn = onTurn == &first ? &second : &first;
    }
    second.Send("GIVE_UP");
    return first.ReadUntil("GAME_RESULT").value_or("no result");
}

// The four numbers of "GAME_RESULT won myOld myNew oppOld oppNew".
std::vector<int> ResultPoints(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word >> word;
    std::vector<int> points(4);
    for (int& each : points) {
        in >> each;
    }
    return points;
}

TEST(TwoServersOneStore, EachResultIsRatedFromAndShowsThePointsTheStoreHolds) {
    TempFolder data;
    const auto folder = data.Path() / "server";
    std::filesystem::create_directories(folder);
    auto store = OpenStore({"sqlite", folder.string(), false, 1});
    ASSERT_TRUE(store) << store.Detail();
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto person = [&](const std::string& name, const std::string& session) {
        const auto account = (*store)->CreateAccount({name + "@example.test", name, "", 0, true, {}}, now);
        EXPECT_TRUE(account);
        EXPECT_TRUE((*store)->CreateSession({TokenDigest(session), account->id, now, now + 1h}));
        return account->id;
    };
    const auto ann = person("Ann", "ANN-SESSION");
    person("Bo", "BO-SESSION");
    person("Cy", "CY-SESSION");

    // The second starts once the first has made the certificates they share.
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        servers.push_back(std::make_unique<ServerProcess>(
            BRINEFLEET_SERVER_PROGRAM, std::vector<std::string>{"--data-dir", folder.string(),
                                                                "--account-port", "0", "--game-port", "0"}));
        const auto port = servers.back()->WaitFor("game server on [0-9.]+:([0-9]+)");
        ASSERT_FALSE(port.empty()) << servers.back()->Output();
        ports.push_back(std::stoi(port));
    }
    // Ann signs in on both before either match ends: each process read 1000 points for her.
    auto annOnFirst = SignedIn(ports[0], "ann@example.test", "ANN-SESSION");
    auto annOnSecond = SignedIn(ports[1], "Ann", "ANN-SESSION");
    auto bo = SignedIn(ports[0], "bo@example.test", "BO-SESSION");
    auto cy = SignedIn(ports[1], "cy@example.test", "CY-SESSION");

    const auto first = ResultPoints(FirstWins(*annOnFirst, *bo));
    EXPECT_EQ(first, (std::vector<int>{1000, 1016, 1000, 984}));
    const auto second = ResultPoints(FirstWins(*annOnSecond, *cy));
    // Rated from the 1016 the first match left, not the 1000 this process read at sign-in.
    EXPECT_EQ(second, (std::vector<int>{1016, 1031, 1000, 985}));
    EXPECT_EQ((*store)->FindAccount(ann)->points, second[1]) << "the result shows what the store holds";
    for (auto& server : servers) {
        EXPECT_EQ(server->StopWith(SIGTERM), 0) << server->Output();
    }
}

} // namespace
} // namespace bfs
