/*
 * Runs the friends screen against a test server that answers by path: the list, a search, adding,
 * removing and the texts of refusals. What a tap changes is seen only after the reply has been
 * handled, so the helpers note the request count before they act and wait until it has grown by
 * the expected number. After a successful add the list is fetched again, so that tap waits for two
 * requests. Rows are read through the controller, buttons and boxes through the objects the
 * builder returns.
 */
#include "screens/FriendsScreen.h"
#include "app/FriendsScreenBuilder.h"
#include "platform/Displays.h"
#include "support/AccountScreensScene.h"
#include "ui/BasicAvatar.h"

namespace bf::test {
namespace {

// The two literals join into one JSON text. The email of each friend is the same as the name,
// which is why the tests expect a name in friend_email. The two friends differ in avatar, points
// and presence, so mixed-up rows are noticed.
const char* const FriendsReply =
    R"({"hasError":false,"friends":[{"username":"Bob","email":"Bob","avatar":3,"points":1250,"online":true},)"
    R"({"username":"Cyd","email":"Cyd","avatar":1,"points":980,"online":false}]})";

class FriendsScreenTest : public AccountScreensScene {
protected:
    FriendsScreenTest() {
        server.ReplyByPath({
            {"/friends_list.php", {200, "OK", FriendsReply}},
            {"/find_user.php",
             {200, "OK", R"({"hasError":false,"list":[{"username":"Dee","email":"Dee"}]})"}},
            {"/friend_add.php", {200, "OK", R"({"hasError":false})"}},
            {"/friend_remove.php", {200, "OK", R"({"hasError":false})"}},
        });
    }
    void ShowAndSettle() {
        // Read before the screen opens, because opening it is what sends the list request.
        const int before = server.RequestCount();
        Open(screen.Section, "Friends");
        ASSERT_TRUE(Settle(before + 1));
        engine.Step();
    }
    // Taps and waits for the request it sends to be answered and handled.
    void TapAndSettle(const GenericButton& button, int requests = 1) {
        const int before = server.RequestCount();
        Tap(button);
        ASSERT_TRUE(Settle(before + requests));
        engine.Step();
    }
    int CountOf(const std::string& path) {
        int count = 0;
        for (const auto& request : server.Requests()) {
            // The comparison adds 1 for a match and 0 otherwise.
            count += request.path == path;
        }
        return count;
    }
    // The field of the last request to a path.
    std::string FieldOf(const std::string& path, const std::string& field) {
        // This start value sets "no request to that path" apart from a field that was sent empty.
        // Each later match overwrites the earlier one, so the last request wins.
        std::string value = "<none>";
        for (const auto& request : server.Requests()) {
            if (request.path == path) {
                value = request.Field(field);
            }
        }
        return value;
    }
    std::string Message() { return screen.MessageBox.Find("Text")->GetComponent<TextDisplay>()->Text(); }

    FriendsScreenBuilder::Objects screen = FriendsScreenBuilder::Build(game.Screens, services);
    // Refers into screen, so it must be declared after it.
    FriendsScreen& friends = screen.Controller;
};

TEST_F(FriendsScreenTest, ListsEachFriendWithPortraitPointsAndPresence) {
    ShowAndSettle();
    EXPECT_EQ(server.Requests().back().path, "/friends_list.php");
    const auto& rows = friends.rows;
    ASSERT_TRUE(rows[0].object->ActiveInHierarchy());
    ASSERT_TRUE(rows[1].object->ActiveInHierarchy());
    // The rows exist before the list arrives and are switched on as needed: two friends take rows
    // 0 and 1, and row 2 is there but hidden.
    EXPECT_FALSE(rows[2].object->ActiveInHierarchy());
    EXPECT_EQ(rows[0].name->Text(), "Bob");
    EXPECT_EQ(rows[0].details->Text(), "1250 points | online now");
    EXPECT_EQ(rows[0].avatar->index, 3);
    EXPECT_EQ(rows[1].details->Text(), "980 points | ashore");
    EXPECT_EQ(screen.Status.Text(), "");
}

TEST_F(FriendsScreenTest, SearchAddsAPlayerAndTheListIsFetchedAgain) {
    ShowAndSettle();
    Type(screen.SearchField, "de");
    TapAndSettle(screen.SearchButton);
    EXPECT_EQ(server.Requests().back().Field("find"), "de");
    ASSERT_TRUE(friends.results[0].object->ActiveInHierarchy());
    EXPECT_FALSE(friends.results[1].object->ActiveInHierarchy());
    EXPECT_EQ(friends.results[0].name->Text(), "Dee");

    // Taken after the first showing, so that only the fetch caused by the add is counted.
    const int lists = CountOf("/friends_list.php");
    TapAndSettle(*screen.AddButtons[0], 2);
    EXPECT_EQ(CountOf("/friend_add.php"), 1);
    EXPECT_EQ(CountOf("/friends_list.php"), lists + 1);
    EXPECT_EQ(FieldOf("/friend_add.php", "friend_email"), "Dee");
    EXPECT_TRUE(screen.MessageBox.ActiveInHierarchy());
    EXPECT_EQ(Message(), "Dee joins your crew.");
    Tap(screen.MessageOkButton);
    EXPECT_FALSE(screen.MessageBox.ActiveInHierarchy());
}

TEST_F(FriendsScreenTest, RemoveAsksFirstAndKeepSendsNothing) {
    ShowAndSettle();
    // The buttons follow the order of the rows, so index 1 belongs to Cyd, the second friend in
    // the reply.
    Tap(*screen.RemoveButtons[1]);
    ASSERT_TRUE(screen.ConfirmBox.ActiveInHierarchy());
    EXPECT_EQ(screen.ConfirmBox.Find("Text")->GetComponent<TextDisplay>()->Text(),
              "Strike Cyd from your crew?");
    Tap(screen.KeepButton);
    EXPECT_FALSE(screen.ConfirmBox.ActiveInHierarchy());
    // Time for a request sent by mistake to arrive before the count is taken.
    engine.StepSeconds(0.2);
    EXPECT_EQ(CountOf("/friend_remove.php"), 0);

    Tap(*screen.RemoveButtons[1]);
    // Two requests are awaited here, the removal and the one that follows it.
    TapAndSettle(screen.ConfirmRemoveButton, 2);
    ASSERT_EQ(CountOf("/friend_remove.php"), 1);
    EXPECT_EQ(FieldOf("/friend_remove.php", "friend_email"), "Cyd");
}

TEST_F(FriendsScreenTest, RefusalsAreShownInWords) {
    server.ReplyByPath({
        {"/friends_list.php", {200, "OK", R"({"hasError":true,"error":"Your session has expired."})"}},
        {"/find_user.php", {200, "OK", R"({"hasError":false,"list":[]})"}},
    });
    ShowAndSettle();
    // The screen's own sentence comes first and the service's text is added behind it.
    EXPECT_EQ(screen.Status.Text(), "Your crew could not be mustered. Your session has expired.");
    EXPECT_FALSE(friends.rows[0].object->ActiveInHierarchy());

    // A plain Tap, because nothing is sent for an empty search and TapAndSettle would wait for a
    // request that does not come.
    Tap(screen.SearchButton);
    EXPECT_EQ(Message(), "Type a name or an email address to search for.") << "an empty search asks nothing";
    Tap(screen.MessageOkButton);
    Type(screen.SearchField, "nobody");
    TapAndSettle(screen.SearchButton);
    EXPECT_EQ(Message(), "No player answers to that name.");
    Tap(screen.MessageOkButton);

    // The first showing was refused and left no friend to remove, so the replies change and the
    // screen is opened again to get its rows.
    server.ReplyByPath({
        {"/friends_list.php", {200, "OK", FriendsReply}},
        {"/friend_remove.php",
         {200, "OK", R"({"hasError":true,"error":"That player is not on your friends list."})"}},
    });
    NavigationMain::Back();
    ShowAndSettle();
    Tap(*screen.RemoveButtons[0]);
    // Only the removal itself is awaited, as the service refuses it.
    TapAndSettle(screen.ConfirmRemoveButton);
    EXPECT_EQ(Message(), "That player is not on your friends list.");
}

} // namespace
} // namespace bf::test
