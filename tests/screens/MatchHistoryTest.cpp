/*
 * Gives the match history screen canned replies and checks the sentences, page turns and status
 * texts it makes of them. HistoryReply turns Entry values into the service's JSON, ShowAndSettle
 * serves it and opens the screen, and ShownTitles reads back the rows that are visible. The reply
 * has to be in place before the screen opens, because opening it sends the request. Between two
 * visits NavigationMain::Back leaves the screen, so that opening it fetches again.
 */
#include "screens/MatchHistory.h"
#include "app/MatchHistoryScreenBuilder.h"
#include "platform/Displays.h"
#include "support/AccountScreensScene.h"

namespace bf::test {
namespace {

struct Entry {
    int id;
    std::string opponent, outcome, ending;
    int before, after, shots;
    std::string date;
};

// The texts go into the JSON unescaped, so an entry must not hold quotes or backslashes. No
// entries give a valid reply with an empty list.
std::string HistoryReply(const std::vector<Entry>& entries) {
    std::string list;
    for (const auto& e : entries) {
        list += (list.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(e.id) +
                R"(,"opponent":")" + e.opponent + R"(","opponentAvatar":2,"outcome":")" + e.outcome +
                R"(","ending":")" + e.ending + R"(","pointsBefore":)" + std::to_string(e.before) +
                R"(,"pointsAfter":)" + std::to_string(e.after) + R"(,"shots":)" + std::to_string(e.shots) +
                R"(,"date":")" + e.date + R"("})";
    }
    return R"({"hasError":false,"matches":[)" + list + "]}";
}

// The number is both the id and part of the name, so a title tells which entry a row shows: Foe16
// is the sixteenth in the list.
std::vector<Entry> Many(int n) {
    std::vector<Entry> entries;
    for (int i = 1; i <= n; ++i) {
        entries.push_back(
            {i, "Foe" + std::to_string(i), "won", "sunk", 1000, 1010, 30, "2027-01-02T12:00:00Z"});
    }
    return entries;
}

class MatchHistoryTest : public AccountScreensScene {
protected:
    void ShowAndSettle(const std::string& reply) {
        server.ReplyWith({200, "OK", reply});
        // Counted before opening, so that Settle waits for this visit's request even when earlier
        // ones were made; the extra frame lets the rows show the result.
        const int before = server.RequestCount();
        Open(screen.Section, "History");
        ASSERT_TRUE(Settle(before + 1));
        engine.Step();
    }
    std::vector<std::string> ShownTitles() const {
        std::vector<std::string> titles;
        for (const auto& row : screen.Controller.rows) {
            // Rows stay in the list when a page does not fill them, so the visible ones have to be
            // picked out.
            if (row.object->ActiveInHierarchy()) {
                titles.push_back(row.title->Text());
            }
        }
        return titles;
    }

    MatchHistoryScreenBuilder::Objects screen = MatchHistoryScreenBuilder::Build(game.Screens, services);
};

TEST_F(MatchHistoryTest, EachMatchIsToldFromThePlayersSide) {
    ShowAndSettle(HistoryReply({
        {7, "Bob", "won", "sunk", 1000, 1016, 37, "2027-01-02T07:12:05Z"},
        {6, "Bob", "lost", "give_up", 1016, 1004, 1, "2026-12-31T23:59:00Z"},
        {5, "", "none", "disconnect", 1004, 1004, 0, "2026-06-09T08:00:00Z"},
        {4, "Cyd", "lost", "timeouts", 1004, 990, 12, "not a date"},
        {3, "Dee", "won", "disconnect", 990, 1001, 8, "2026-03-01T10:30:00Z"},
    }));
    const auto request = server.Requests().back();
    EXPECT_EQ(request.path, "/match_history.php");
    EXPECT_EQ(request.Field("username"), "ann@example.com");
    EXPECT_EQ(request.Field("session"), "session-secret-1");
    // The outcome decides whose ending it is: "disconnect" reads "they left" after a win and "you
    // left" when there is no winner.
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{
                                 "Victory over Bob: their fleet sunk",
                                 "Defeat by Bob: you struck your colours",
                                 "No winner against a sailor long gone: you left the battle",
                                 "Defeat by Cyd: your time ran out",
                                 "Victory over Dee: they left the battle",
                             }));
    const auto& rows = screen.Controller.rows;
    // The change is after minus before, 1016 - 1000 = +16 and 1004 - 1016 = -12, with no sign for
    // 0. One shot is singular, seconds are dropped from the time, and a date that cannot be read
    // is shown as it came.
    EXPECT_EQ(rows[0].details->Text(), "Points 1000 to 1016 (+16) | 37 shots | 2 Jan 2027 07:12");
    EXPECT_EQ(rows[1].details->Text(), "Points 1016 to 1004 (-12) | 1 shot | 31 Dec 2026 23:59");
    EXPECT_EQ(rows[2].details->Text(), "Points 1004 to 1004 (0) | 0 shots | 9 Jun 2026 08:00");
    EXPECT_EQ(rows[3].details->Text(), "Points 1004 to 990 (-14) | 12 shots | not a date");
    EXPECT_FALSE(screen.Status.Object().ActiveInHierarchy());
    EXPECT_FALSE(screen.OlderButton.Object().ActiveInHierarchy()) << "one page holds them all";
    EXPECT_FALSE(screen.NewerButton.Object().ActiveInHierarchy());
}

TEST_F(MatchHistoryTest, PagesTurnWithOlderAndNewerAndARowOpensItsOwnMatch) {
    ShowAndSettle(HistoryReply(Many(16)));
    std::vector<int> opened;
    screen.Controller.openReplay = [&](const MatchHistoryItem& item) { opened.push_back(item.id); };
    ASSERT_EQ(ShownTitles().size(), 7u);
    EXPECT_FALSE(screen.NewerButton.Object().ActiveInHierarchy());
    // Sixteen matches on seven rows make pages of 7, 7 and 2, so two taps reach page 2, counted
    // from 0.
    Tap(screen.OlderButton);
    Tap(screen.OlderButton);
    EXPECT_EQ(screen.Controller.Page(), 2);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Victory over Foe15: their fleet sunk",
                                                       "Victory over Foe16: their fleet sunk"}));
    EXPECT_FALSE(screen.OlderButton.Object().ActiveInHierarchy()) << "no page after the last";
    // The rows are reused from page to page, so a tap must find the match now in the row: row 1 of
    // page 2 is entry 2 * 7 + 1 = 15 counted from 0, id 16, and row 0 of page 1 is entry 7, id 8.
    Tap(*screen.Controller.rows[1].object);
    Tap(screen.NewerButton);
    Tap(*screen.Controller.rows[0].object);
    EXPECT_EQ(opened, (std::vector<int>{16, 8}));
}

TEST_F(MatchHistoryTest, TheWaitAnEmptyLogbookAndARefusalAreTold) {
    // The reply is held so that the loading text can be seen before the result replaces it.
    HoldReplies({200, "OK", HistoryReply({})});
    Open(screen.Section, "History");
    EXPECT_EQ(screen.Status.Text(), MatchHistory::LoadingText);
    EXPECT_TRUE(screen.Status.Object().ActiveInHierarchy());
    Release();
    ASSERT_TRUE(StepUntil([&] { return screen.Status.Text() == MatchHistory::EmptyText; }));
    EXPECT_TRUE(ShownTitles().empty());
    NavigationMain::Back();

    ShowAndSettle(R"({"hasError":true,"error":"Your session has expired. Please sign in again."})");
    EXPECT_EQ(screen.Status.Text(),
              "The logbook could not be fetched. Your session has expired. Please sign in again.");
    EXPECT_TRUE(ShownTitles().empty());
    NavigationMain::Back();

    // A list from an earlier visit is not shown under a failure of this one.
    ShowAndSettle(HistoryReply(Many(2)));
    ASSERT_EQ(ShownTitles().size(), 2u);
    NavigationMain::Back();
    ShowAndSettle("not json");
    EXPECT_TRUE(ShownTitles().empty());
    EXPECT_NE(screen.Status.Text().find("The logbook could not be fetched."), std::string::npos);
}

} // namespace
} // namespace bf::test
