/*
 * Checks how the leaderboard turns replies into rows, and what it shows when a reply is empty,
 * refused, unanswered or later than the next one. A test builds the reply from a list of entries,
 * shows the screen, waits until the reply is handled and compares each row with its entry. Rows
 * are added from the last entry to the first, so the first of addedItems is the lowest on the
 * screen and each further one stands 90 higher. The controller keeps the last good list between
 * showings, so the order of replies within a test matters.
 */
#include "screens/Leaderboard.h"
#include "app/LeaderboardScreenBuilder.h"
#include "platform/Displays.h"
#include "screens/LeaderboardItem.h"
#include "support/AccountScreensScene.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/RankPointsRange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace bf::test {
namespace {

// One entry of a reply: name, avatar index and points.
struct Entry {
    std::string username;
    int avatar = 0;
    int points = 0;
};

std::string ListReply(const std::vector<Entry>& entries) {
    std::string list;
    for (const auto& entry : entries) {
        // A comma goes before each entry but the first. Names are put in without escaping, so they
        // must not contain quotes or backslashes.
        list += (list.empty() ? "" : ",") + std::string(R"({"username":")") + entry.username +
                R"(","avatar":)" + std::to_string(entry.avatar) + R"(,"points":)" +
                std::to_string(entry.points) + "}";
    }
    return R"({"hasError":false,"list":[)" + list + "]}";
}

// n entries, best first: "player1" with the most points down to "player<n>".
std::vector<Entry> Board(int n, const std::string& prefix = "player") {
    std::vector<Entry> entries;
    for (int i = 1; i <= n; ++i) {
        // Points fall by 150 a place, from 2750 for the first to 1400 for the tenth, and stay
        // above zero up to 19 entries. The remainder keeps the avatar index within the portraits.
        entries.push_back({prefix + std::to_string(i), (i * 5) % BasicAvatar::PortraitCount, 2900 - 150 * i});
    }
    return entries;
}

class LeaderboardTest : public AccountScreensScene {
protected:
    void Show() { Open(screen.Section, "Top Scores"); }
    void Leave() {
        NavigationMain::Back();
        engine.Step();
    }
    // Shows the screen and runs until its reply has been handled and the wait indicator is gone.
    void ShowAndSettle() {
        // The count is taken before Show, and the wait needs both conditions: the request alone
        // may have arrived without its reply being handled, and a hidden popup alone does not tell
        // that a request was made.
        const int before = server.RequestCount();
        Show();
        ASSERT_TRUE(
            StepUntil([&] { return server.RequestCount() > before && !screen.LoadingPopup.ActiveSelf(); }));
    }

    float ContentHeight() const { return screen.ContentHolder.GetComponent<LayoutElement>()->Height(); }
    LeaderboardItem& Item(const GameObject* row) const { return *row->GetComponent<LeaderboardItem>(); }
    // The rows in the content that are not being discarded.
    int LiveRows() const {
        int live = 0;
        // A discarded row can still be among the children for a while, so the number of children
        // alone would be too high.
        for (const auto* child : screen.ContentHolder.Children()) {
            live += child->IsDestroyed() ? 0 : 1;
        }
        return live;
    }

    // Checks that the rows from `first` on in the added list show the entries, last entry lowest,
    // from `lowest` upward, 90 apart.
    void ExpectRows(const std::vector<Entry>& entries, std::size_t first, float lowest) {
        const auto& rows = screen.Controller.addedItems;
        // Stops here if rows are missing, because the loop reads addedItems by index.
        ASSERT_GE(rows.size(), first + entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Read from the back: with three entries, the first row checked belongs to entry 2,
            // the one with the fewest points.
            const auto& entry = entries[entries.size() - 1 - i];
            SCOPED_TRACE(entry.username);
            const auto* row = rows[first + i];
            auto& item = Item(row);
            EXPECT_FLOAT_EQ(row->LocalPosition().y, lowest + 90.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(row->LocalPosition().x, 0) << "the horizontal position is the template's";
            EXPECT_EQ(row->Parent(), &screen.ContentHolder);
            EXPECT_EQ(item.UsernameTitle->Text(), entry.username);
            EXPECT_EQ(item.Points->Text(), std::to_string(entry.points));
            EXPECT_EQ(item.Avatar->index, entry.avatar);
            EXPECT_TRUE(item.Avatar->PortraitList[entry.avatar]->ActiveSelf());
            // The expected rank is looked up in the program's own table, so this checks that the
            // row shows the icon for its points, not that the table is right. The other icons must
            // be off.
            const int rank = RankPointsRange::Find(RankPointsRange::Table(), entry.points).RankIndex;
            for (int r = 0; r < 10; ++r) {
                EXPECT_EQ(item.RankIcon->RankstList[r]->ActiveSelf(), r == rank) << "rank icon " << r;
            }
        }
    }

    // Where the lowest row stands for a list of that many rows: 90, lifted so that a list shorter
    // than the view hangs from its top.
    static float Lowest(std::size_t rows) {
        // A list of n rows takes 45 + 90n. One row takes 135, which leaves 351.1 of the 486.1
        // free, so it stands at 441.1. Five rows take 495, more than the view, so there is no lift
        // and the lowest stands at 90.
        return 90 + std::max(0.0f, 486.1f - (45 + 90.0f * static_cast<float>(rows)));
    }

    LeaderboardScreenBuilder::Objects screen = LeaderboardScreenBuilder::Build(game.Screens, services);
};

TEST_F(LeaderboardTest, RowsStand90ApartHangingFromTheTopAndTheContentIsAtLeast486Point1High) {
    struct Case {
        int entries;
        float height;
    };
    // The height is 45 + 90n but at least 486.1. Four rows would need 405 and are raised to the
    // minimum; five need 495 and are the first to go beyond it.
    const Case cases[] = {{1, 486.1f}, {4, 486.1f}, {5, 495}, {10, 945}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        const auto board = Board(c.entries);
        server.ReplyWith({200, "OK", ListReply(board)});
        ShowAndSettle();
        EXPECT_EQ(screen.Controller.addedItems.size(), static_cast<std::size_t>(c.entries));
        EXPECT_EQ(LiveRows(), c.entries);
        ExpectRows(board, 0, Lowest(board.size()));
        EXPECT_FLOAT_EQ(ContentHeight(), c.height);
        EXPECT_FALSE(screen.LoadingPopup.ActiveSelf());
        const auto request = server.Requests().back();
        EXPECT_EQ(request.path, "/leaderboard.php");
        EXPECT_EQ(request.Field("email"), "ann@example.com");
        // The screen must be left so that the next round shows it anew and sends its own request.
        Leave();
    }
}

TEST_F(LeaderboardTest, EachShowDiscardsTheRowsAndWaitsForItsOwnReply) {
    server.ReplyWith({200, "OK", ListReply(Board(3))});
    ShowAndSettle();
    ASSERT_EQ(LiveRows(), 3);
    Leave();

    // This time the service does not answer: the old rows are gone and the wait indicator is up.
    // The request must have reached the server before its reply changes again.
    server.ReplyWith({200, "OK", "", true});
    const int before = server.RequestCount();
    Show();
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() > before; }));
    EXPECT_TRUE(screen.LoadingPopup.ActiveSelf());
    EXPECT_TRUE(screen.Controller.addedItems.empty());
    EXPECT_EQ(LiveRows(), 0);
    // With no rows the running height is back at its start, 90, which is also where the lowest row
    // goes before any lift.
    EXPECT_FLOAT_EQ(screen.Controller.totalContentHeight, 90);
    Leave();

    const auto next = Board(2, "next");
    server.ReplyWith({200, "OK", ListReply(next)});
    ShowAndSettle();
    // Two and not five: the three rows of the first showing must not come back.
    EXPECT_EQ(LiveRows(), 2);
    ExpectRows(next, 0, Lowest(next.size()));
    EXPECT_FLOAT_EQ(ContentHeight(), 486.1f);
}

TEST_F(LeaderboardTest, AReplyWithoutEntriesAndNoEarlierListEndsTheWaitWithAnEmptyList) {
    // An empty list, a refusal and a text that is not JSON must all end the same way. None of them
    // brings entries, so no round leaves a list for the next one to fall back on.
    const std::string replies[] = {R"({"hasError":false,"list":[]})",
                                   R"({"hasError":true,"error":"Bad session"})", "not json"};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        server.ReplyWith({200, "OK", reply});
        ShowAndSettle();
        EXPECT_FALSE(screen.LoadingPopup.ActiveSelf()) << "never a wait indicator that stays";
        EXPECT_TRUE(screen.Controller.addedItems.empty());
        EXPECT_EQ(LiveRows(), 0);
        EXPECT_FLOAT_EQ(ContentHeight(), 486.1f);
        Leave();
    }
}

TEST_F(LeaderboardTest, AFailedRequestShowsTheListHeldFromTheLastSuccess) {
    const auto board = Board(2);
    server.ReplyWith({200, "OK", ListReply(board)});
    ShowAndSettle();
    Leave();
    server.ReplyWith({200, "OK", R"({"hasError":true,"error":"Try later"})"});
    ShowAndSettle();
    // The rows were discarded on showing and built again from the held list, so there are two of
    // them, not none and not four.
    EXPECT_EQ(LiveRows(), 2);
    ExpectRows(board, 0, Lowest(board.size()));
    EXPECT_FALSE(screen.LoadingPopup.ActiveSelf());
}

TEST_F(LeaderboardTest, TwoRepliesForOneShowingBothAddRowsTheLaterSetAbove) {
    // The first request is held until the test lets it go; the second is answered at once.
    auto release = std::make_shared<std::promise<void>>();
    // A shared future can be copied, which lets the handler hold its own copy.
    std::shared_future<void> released = release->get_future().share();
    const auto early = Board(2, "early");
    const auto late = Board(3, "late");
    // Counted atomically because two calls of the handler overlap: the second request is answered
    // while the first is still waiting.
    auto count = std::make_shared<std::atomic<int>>(0);
    server.SetHandler([count, released, early, late](const HttpsTestServer::Request&) {
        if (++*count == 1) {
            // The wait has a limit, so a request that is never released cannot block the server
            // for good.
            released.wait_for(std::chrono::seconds(10));
            return HttpsTestServer::Reply{200, "OK", ListReply(late)};
        }
        return HttpsTestServer::Reply{200, "OK", ListReply(early)};
    });
    Show();
    // The first request must have arrived before the screen is shown again, or the second showing
    // could be the one that is held.
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    Leave();
    Show();
    // The result is only kept here and checked after the release, so the held request is let go
    // even when this wait fails.
    const bool firstReplyHandled = StepUntil([&] { return LiveRows() == 2; });
    release->set_value();
    ASSERT_TRUE(firstReplyHandled);
    ASSERT_TRUE(StepUntil([&] { return LiveRows() == 5; }));
    // The first set stands at 90 and 180, without the lift that two rows alone would get, since
    // five rows now fill more than the view.
    ExpectRows(early, 0, 90);
    // The later set starts at index 2 of addedItems and at 90 + 2 * 90 = 270, right above the two
    // rows already there, even though it answers the earlier request.
    ExpectRows(late, 2, 270);
    EXPECT_FLOAT_EQ(ContentHeight(), 45 + 90 * 5);
    EXPECT_FALSE(screen.LoadingPopup.ActiveSelf());
}

} // namespace
} // namespace bf::test
