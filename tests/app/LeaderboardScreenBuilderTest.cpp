/*
 * Builds the leaderboard screen in a scene with account services, feeds it canned server replies
 * and checks where the rows stand and which of them are drawn. A reply is queued first, then the
 * section is opened, and frames are stepped until the loading popup goes; only then do the rows
 * exist to be measured. Positions are compared in world units, so sizes given in row units are
 * multiplied by ContentScale.
 */
#include "app/LeaderboardScreenBuilder.h"
#include "platform/Displays.h"
#include "screens/Leaderboard.h"
#include "screens/LeaderboardItem.h"
#include "support/AccountScreensScene.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"

#include <algorithm>

namespace bf::test {
namespace {

// Entries come best first, with points falling by one: Reply(3) holds player1 with 2999, player2
// with 2998 and player3 with 2997. The comma goes before each entry but the first, so zero entries
// still give a valid empty list.
std::string Reply(int entries) {
    std::string list;
    for (int i = 1; i <= entries; ++i) {
        list += (i == 1 ? "" : ",") + std::string(R"({"username":"player)") + std::to_string(i) +
                R"(","avatar":1,"points":)" + std::to_string(3000 - i) + "}";
    }
    return R"({"hasError":false,"list":[)" + list + "]}";
}

class LeaderboardScreenBuilderTest : public AccountScreensScene {
protected:
    // The reply is queued before the section opens, so that it is ready for the request. A failed
    // ASSERT here leaves only this helper, not the calling test. The extra step after the popup
    // closes gives the new rows a frame to be placed and drawn.
    void ShowWith(int entries) {
        server.ReplyWith({200, "OK", Reply(entries)});
        Open(screen.Section, "Top Scores");
        ASSERT_TRUE(StepUntil([&] { return !screen.LoadingPopup.ActiveSelf(); }));
        engine.Step();
    }

    // The row of an entry of the reply, counted from 1.
    const GameObject& RowOf(int entry) const {
        // The controller keeps the rows in reverse order: with three rows, entry 1 is at index 2
        // and entry 3 at index 0. The entry must lie between 1 and the number of rows, as nothing
        // checks it.
        const auto& rows = screen.Controller.addedItems;
        return *rows[rows.size() - static_cast<std::size_t>(entry)];
    }

    float ViewTop() const {
        return LeaderboardScreenBuilder::ViewBottom +
               Leaderboard::MinContentHeight * LeaderboardScreenBuilder::ContentScale;
    }
    // Whether the whole row lies inside the view.
    bool InView(const GameObject& row) const {
        // A row is 80 units high before scaling, so half of it reaches 40 units either side of its
        // centre. The 1e-3 margins absorb float rounding for rows that touch an edge.
        const float half = 40 * LeaderboardScreenBuilder::ContentScale;
        const float y = row.Position().y;
        return y - half >= LeaderboardScreenBuilder::ViewBottom - 1e-3f && y + half <= ViewTop() + 1e-3f;
    }

    // Whether the last frame drew a display of the object.
    bool Drawn(const GameObject& object) const {
        // Only displays on the object itself count, not those of its children, which is why the
        // tests ask about a row, its name and its points separately.
        const auto& items = engine.renderer.LastFrame();
        return std::any_of(items.begin(), items.end(),
                           [&](const DrawList::Item& item) { return &item.display->Object() == &object; });
    }

    LeaderboardScreenBuilder::Objects screen = LeaderboardScreenBuilder::Build(game.Screens, services);
};

TEST_F(LeaderboardScreenBuilderTest, TheRowTemplateCarriesEveryPartOfARow) {
    auto& holder = engine.scene.CreateObject("Holder");
    auto& row = engine.scene.Instantiate(screen.Controller.LeaderboardItemTemplate, holder);
    const auto* item = row.GetComponent<LeaderboardItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Avatar, nullptr);
    ASSERT_NE(item->RankIcon, nullptr);
    ASSERT_NE(item->UsernameTitle, nullptr);
    ASSERT_NE(item->Points, nullptr);
    EXPECT_EQ(item->Avatar->PortraitList.size(), static_cast<std::size_t>(BasicAvatar::PortraitCount));
    EXPECT_EQ(item->RankIcon->RankstList.size(), 10u);
    EXPECT_LT(row.GetComponent<LayoutElement>()->Height(), Leaderboard::RowSpacing) << "rows do not overlap";
    // The row's width is in row units and has to be scaled before it can be compared with the half
    // width of the screen.
    const float halfWidth =
        row.GetComponent<ImageDisplay>()->Size().x / 2 * LeaderboardScreenBuilder::ContentScale;
    EXPECT_LE(halfWidth, SceneKit::ScreenWidth / 2);
}

TEST_F(LeaderboardScreenBuilderTest, AShortListStandsInTheViewBestFirst) {
    ShowWith(3);
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(InView(RowOf(entry)));
        if (entry > 1) {
            EXPECT_GT(RowOf(entry - 1).Position().y, RowOf(entry).Position().y);
        }
    }
    EXPECT_LT(ViewTop(), game.HeaderBar.Find("Bar")->Position().y - 1) << "the view stays below the header";
    EXPECT_GT(engine.ScreenPointOf(Vector3{0, LeaderboardScreenBuilder::ViewBottom, 0}).y, 0);
}

TEST_F(LeaderboardScreenBuilderTest, RowsHangFromTheTopNumberedWithTheUsersOwnRowMarked) {
    // The signed-in user is "ann"; the reply's third player is renamed to her.
    std::string reply = Reply(3);
    // The 7 is the length of "player3", so the name is swapped whole and the rest of the JSON
    // stays intact.
    reply.replace(reply.find("player3"), 7, "ann");
    server.ReplyWith({200, "OK", reply});
    Open(screen.Section, "Top Scores");
    ASSERT_TRUE(StepUntil([&] { return !screen.LoadingPopup.ActiveSelf(); }));
    engine.Step();
    const float rowHalf = 40 * LeaderboardScreenBuilder::ContentScale;
    EXPECT_NEAR(RowOf(1).Position().y + rowHalf, ViewTop(), 0.3f) << "the best row stands at the top";
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE(entry);
        const auto* item = RowOf(entry).GetComponent<LeaderboardItem>();
        ASSERT_NE(item->Place, nullptr);
        EXPECT_EQ(item->Place->Text(), std::to_string(entry));
        EXPECT_TRUE(Drawn(item->Place->Object()));
        EXPECT_EQ(item->OwnRowMark->ActiveInHierarchy(), entry == 3);
        if (entry > 1) {
            EXPECT_NEAR(RowOf(entry - 1).Position().y - RowOf(entry).Position().y,
                        Leaderboard::RowSpacing * LeaderboardScreenBuilder::ContentScale, 1e-3f);
        }
    }
    // The place, the portrait and the name stand apart, left to right (in row units).
    const auto* first = RowOf(1).GetComponent<LeaderboardItem>();
    // A text's position is its centre, so its left edge lies half its extent further left.
    const auto left = [](const TextDisplay& text) {
        return text.Object().LocalPosition().x - text.Extent().x / 2;
    };
    const float portrait = first->Avatar->Object().LocalPosition().x;
    EXPECT_LT(first->Place->Object().LocalPosition().x + first->Place->Extent().x / 2, portrait - 33);
    EXPECT_LT(portrait + 33, left(*first->UsernameTitle));
}

// Entry 6 is in neither loop, so the test leaves open whether it is partly visible at the lower
// edge.
TEST_F(LeaderboardScreenBuilderTest, ALongListShowsItsTopFirst) {
    ShowWith(10);
    for (int entry = 1; entry <= 5; ++entry) {
        EXPECT_TRUE(InView(RowOf(entry))) << entry;
        EXPECT_TRUE(Drawn(RowOf(entry))) << entry;
        EXPECT_TRUE(Drawn(*RowOf(entry).Find("UsernameTitle"))) << entry << " keeps its name at the left";
        EXPECT_TRUE(Drawn(*RowOf(entry).Find("Points"))) << entry << " keeps its points at the right";
    }
    for (int entry = 7; entry <= 10; ++entry) {
        EXPECT_LT(RowOf(entry).Position().y, LeaderboardScreenBuilder::ViewBottom)
            << entry << " is scrolled away";
        EXPECT_FALSE(Drawn(RowOf(entry))) << entry;
        EXPECT_FALSE(Drawn(*RowOf(entry).Find("UsernameTitle"))) << entry;
    }
}

TEST_F(LeaderboardScreenBuilderTest, TheHeaderBackLeavesWhileTheListIsAwaited) {
    server.ReplyWith({200, "OK", "", true});
    Open(screen.Section, "Top Scores");
    // The list is still outstanding here; the popup must not cover the header's back button, or
    // the user would be stuck until the server answered.
    ASSERT_TRUE(screen.LoadingPopup.ActiveSelf());
    auto& back = *game.Header.BackButton->GetComponent<GenericButton>();
    EXPECT_TRUE(Touchable(back));
    Tap(back);
    EXPECT_FALSE(screen.Section.ActiveSelf());
    EXPECT_TRUE(game.StartSection.ActiveSelf());
}

} // namespace
} // namespace bf::test
