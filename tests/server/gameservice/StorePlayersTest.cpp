/*
 * Runs sign-in and match recording against a real SQLite file in a temporary folder. Results
 * arrive through callbacks, so the helpers turn them into futures or collect them under a mutex,
 * and a test looks at the stored points once the answers are in. The fixture cases cover one
 * request at a time. The queue case builds its own store and takes the file's write lock through a
 * second SQLite connection, which makes matches pile up behind the writer in a known number.
 */
#include "server/gameservice/StorePlayers.h"

#include "server/crypto/Tokens.h"
#include "server/store/SqliteStore.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

namespace bfs {
namespace {

// The game server's view of a real SQLite store: sign-in by session string, and matches that move
// both players' points and are stored with their shots, answered on the store's threads.
class StorePlayersTest : public testing::Test {
protected:
    // Aborts when the store cannot be opened: the fixture's members are built from the result, so
    // there is nothing to go on with, and a fatal gtest assertion cannot be used in a function
    // that returns a value.
    static std::unique_ptr<Store> Open(const TempFolder& folder) {
        StoreSettings settings;
        settings.dataFolder = folder.Path().string();
        auto opened = OpenStore(settings);
        if (!opened) {
            ADD_FAILURE() << opened.Detail();
            std::abort();
        }
        return std::move(*opened);
    }

    StorePlayersTest() {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        ann = *store->CreateAccount({"ann@example.test", "Ann", "hash", 2, true, std::nullopt}, now);
        bo = *store->CreateAccount({"bo@example.test", "Bo", "hash", 4, true, std::nullopt}, now);
        EXPECT_TRUE(
            store->CreateSession({TokenDigest("ANN-SESSION"), ann.id, now, now + std::chrono::hours(1)}));
        EXPECT_TRUE(store->CreateSession(
            {TokenDigest("OLD-SESSION"), ann.id, now - std::chrono::hours(2), now - std::chrono::hours(1)}));
    }

    // Blocks until the callback has run, which is what lets the callback refer to the promise on
    // this stack frame.
    std::optional<PlayerAccount> Find(const std::string& session) {
        std::promise<std::optional<PlayerAccount>> answer;
        players.FindBySession(session, [&](std::optional<PlayerAccount> found) { answer.set_value(found); });
        return answer.get_future().get();
    }

    // Hands a match over; the future is its answer.
    std::future<std::optional<StoredPoints>> Record(MatchRecord match) {
        // The promise is shared with the callback because Record returns before the answer comes;
        // a promise cannot be copied, but the pointer to it can.
        auto answer = std::make_shared<std::promise<std::optional<StoredPoints>>>();
        auto future = answer->get_future();
        players.RecordMatch(std::move(match), Won,
                            [answer](std::optional<StoredPoints> stored) { answer->set_value(stored); });
        return future;
    }

    MatchRecord Match() const {
        MatchRecord match;
        match.players = {ann.id, bo.id};
        match.pointsBefore = {900, 900}; // what the players had at sign-in: the store knows better
        match.winner = 0;
        match.result = "sunk";
        match.fleets = {"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
                        "2 0 0 False 3 1 0 False 4 2 0 False 5 3 0 False"};
        match.shots = {{0, 0, 0, true, false, false, std::chrono::milliseconds(900)},
                       {1, 9, 9, false, false, true, std::chrono::milliseconds(32000)}};
        return match;
    }

    // Works from the points handed in by the store and ignores the second argument, so 1000 and
    // 1000 become 1016 and 984, whatever pointsBefore says.
    static std::array<int, 2> Won(const std::array<int, 2>& stored, int) {
        return {stored[0] + 16, stored[1] - 16};
    }

    bool Logged(std::string_view text) {
        std::lock_guard lock(logMutex);
        for (const auto& line : log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    TempFolder folder;
    std::unique_ptr<Store> store = Open(folder);
    Account ann;
    Account bo;
    std::mutex logMutex;
    std::vector<std::string> log;
    // Takes the same mutex as Logged, since lines may be written on a store thread while the test
    // reads. It has to be declared before players, which is built from it.
    std::function<void(std::string_view)> keepLog = [this](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    };
    // Declared last so that it is destroyed first, while the store, the log and its mutex still
    // exist for work it has under way.
    StorePlayers players{*store, keepLog};
};

TEST_F(StorePlayersTest, FindsTheAccountOfALiveSessionOnly) {
    const auto found = Find("ANN-SESSION");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, ann.id);
    EXPECT_EQ(found->email, "ann@example.test");
    EXPECT_EQ(found->username, "Ann");
    EXPECT_EQ(found->avatar, 2);
    EXPECT_EQ(found->points, StartingPoints);
    EXPECT_FALSE(found->isBot);
    EXPECT_FALSE(Find("OLD-SESSION")) << "expired";
    // The session row holds this very digest, so a lookup that compared its argument directly with
    // the row would wrongly find Ann here.
    EXPECT_FALSE(Find(TokenDigest("ANN-SESSION"))) << "the digest itself signs nobody in";
    EXPECT_FALSE(Find(""));
}

TEST_F(StorePlayersTest, RecordsTheMatchAndBothPlayersPointsTogether) {
    const auto stored = Record(Match()).get();
    ASSERT_TRUE(stored);
    // The points before are the stored 1000 each and not the 900 that the match record carries.
    EXPECT_EQ(stored->before, (std::array<int, 2>{StartingPoints, StartingPoints}));
    EXPECT_EQ(stored->after, (std::array<int, 2>{1016, 984}));
    EXPECT_EQ(store->FindAccount(ann.id)->points, 1016);
    EXPECT_EQ(store->FindAccount(bo.id)->points, 984);
    EXPECT_EQ(store->RecentMatches(ann.id, 5)->front().shotCount, 2);

    // A match with a player who no longer exists writes nothing, not even the other's points.
    ASSERT_TRUE(store->DeleteAccount(bo.id));
    EXPECT_FALSE(Record(Match()).get());
    // A second win would have made this 1032; the update of Ann's row must not outlive the failure
    // on Bo's side.
    EXPECT_EQ(store->FindAccount(ann.id)->points, 1016);
    EXPECT_TRUE(Logged("match record failed: "));
}

// While the database is held by another writer, matches queue up to the limit and later ones are
// refused at once; once it is free the writer takes every waiting match in one transaction, and
// stopping writes what still waits.
TEST(StorePlayersQueue, MatchesWaitUpToTheLimitThenGoInOneBatch) {
    TempFolder folder;
    // Opened by explicit path, because the second connection below must reach the same file.
    SqliteStore::Options options;
    options.path = (folder.Path() / "brinefleet.sqlite3").string();
    auto opened = SqliteStore::Open(options);
    ASSERT_TRUE(opened) << opened.Detail();
    auto& store = **opened;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto ann = *store.CreateAccount({"ann@example.test", "Ann", "hash", 0, true, std::nullopt}, now);
    const auto bo = *store.CreateAccount({"bo@example.test", "Bo", "hash", 0, true, std::nullopt}, now);

    // Another process's write lock on the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would leave it free until the first
    // write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::mutex mutex;
    std::vector<std::optional<StoredPoints>> answers;
    std::vector<std::string> log;
    StorePlayers::Options limits;
    // Five matches are recorded below: one is in the writer's hands, three fill the queue and the
    // last finds no room.
    limits.writer.capacity = 3;
    auto players = std::make_unique<StorePlayers>(
        store,
        [&](std::string_view line) {
            std::lock_guard lock(mutex);
            log.emplace_back(line);
        },
        nullptr, limits);
    const auto record = [&] {
        MatchRecord match;
        match.players = {ann.id, bo.id};
        match.result = "sunk";
        match.winner = 0;
        players->RecordMatch(
            match,
            [](const std::array<int, 2>& p, int) {
                return std::array<int, 2>{p[0] + 10, p[1] - 10};
            },
            [&](std::optional<StoredPoints> stored) {
                std::lock_guard lock(mutex);
                answers.push_back(stored);
            });
    };
    const auto waiting = [&] { return players->Writer().Waiting(); };
    record(); // taken by the writer, which then waits for the lock
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The first match must have left the queue before more are added. If it still counted as
    // waiting, two of the next four would be refused and not one.
    while (waiting() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 4; ++i) {
        record();
    }
    {
        // The lock ends with this block: the answers still to come take the same mutex, so holding
        // it across Stop would block them. The refusal is expected without any wait, so it has to
        // be given before record returns.
        std::lock_guard lock(mutex);
        ASSERT_EQ(answers.size(), 1u) << "the fourth waiting match is refused at once, the others wait";
        EXPECT_FALSE(answers[0]);
        EXPECT_NE(log.back().find("queue is full"), std::string::npos) << log.back();
    }
    EXPECT_EQ(waiting(), 3u);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Returns with the waiting matches written and answered, so the counts below need no polling.
    players->Stop();
    EXPECT_EQ(players->Writer().BatchesWritten(), 2u) << "the first alone, then the three that waited";
    EXPECT_EQ(players->Writer().MatchesWritten(), 4u);
    std::lock_guard lock(mutex);
    ASSERT_EQ(answers.size(), 5u);
    // Answer 0 is the refusal. The others run 1010, 1020, 1030, 1040, which shows that each match
    // in the batch sees the points left by the one before it.
    for (std::size_t i = 1; i < 5; ++i) {
        ASSERT_TRUE(answers[i]) << i;
        EXPECT_EQ(answers[i]->after[0], 1000 + 10 * static_cast<int>(i)) << "each from the one before";
    }
    // Four wins of 10 on top of 1000; the refused match added nothing, or this would be 1050.
    EXPECT_EQ(store.FindAccount(ann.id)->points, 1040);
}

} // namespace
} // namespace bfs
