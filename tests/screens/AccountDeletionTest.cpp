/*
 * Checks account deletion from the settings screen: the confirmation box, the request that goes
 * out and the login values that stay stored. Each test opens the box through the settings screen
 * and then confirms or cancels. Confirming leads back to the login screen without waiting for the
 * service, and the outcome of the request is not shown.
 */
#include "app/SettingsScreensBuilder.h"
#include "screens/SettingsController.h"
#include "support/AccountScreensScene.h"

namespace bf::test {
namespace {

class AccountDeletionTest : public AccountScreensScene {
protected:
    // The screens are member initializers, so they are already built when this body stores the
    // login values that ExpectRememberedValuesKept looks for.
    AccountDeletionTest() {
        engine.platform.settings.SetString("username", "ann");
        engine.platform.credentials.Set("password", "typed-at-login");
        engine.platform.credentials.Set("loginToken", "token-1");
    }

    void OpenConfirmation() {
        Open(settings.Section, "Settings");
        Tap(settings.DeleteAccountButton);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(settings.DeleteConfirmationMessageBox.ActiveSelf());
    }

    void ExpectRememberedValuesKept() {
        EXPECT_EQ(engine.platform.settings.GetString("username"), "ann");
        EXPECT_EQ(engine.platform.credentials.Get("password"), "typed-at-login");
        EXPECT_EQ(engine.platform.credentials.Get("loginToken"), "token-1")
            << "the next start still tries it";
    }

    // The order of these members matters: Build takes the address of login, and settings refers
    // into screens.
    GameObject& login = SceneKit::Section(game.Screens, "LoginSection", false);
    SettingsScreensBuilder::Objects screens =
        SettingsScreensBuilder::Build(game.Screens, {&login, nullptr, services});
    SettingsScreensBuilder::SettingsScreen& settings = screens.Settings;
};

TEST_F(AccountDeletionTest, ConfirmingReturnsToTheLoginScreenBeforeTheServiceReplies) {
    // The service never answers: whatever the screen does, it does without the reply.
    server.ReplyWith({200, "OK", "", true});
    OpenConfirmation();
    Tap(settings.DeleteConfirmButton);

    EXPECT_FALSE(settings.DeleteConfirmationMessageBox.ActiveSelf());
    EXPECT_TRUE(login.ActiveSelf());
    EXPECT_FALSE(settings.Section.ActiveSelf());
    EXPECT_FALSE(game.HeaderBar.ActiveSelf()) << "the login screen shows no header";
    EXPECT_EQ(HeaderTitle(), "");

    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/delete_account.php");
    // The whole list is compared, so an extra field, such as the password, would fail here.
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"email", "session"}));
    EXPECT_EQ(request.Field("email"), "ann@example.com");
    EXPECT_EQ(request.Field("session"), "session-secret-1");
    ExpectRememberedValuesKept();
}

TEST_F(AccountDeletionTest, TheResultIsNeitherAwaitedNorShown) {
    server.ReplyWith({200, "OK", R"({"hasError":true,"error":"Session expired"})"});
    OpenConfirmation();
    Tap(settings.DeleteConfirmButton);
    ASSERT_TRUE(Settle(1));
    // A few more frames give a late message or screen change the time to appear before the checks.
    engine.StepFrames(5);
    EXPECT_TRUE(login.ActiveSelf());
    EXPECT_FALSE(settings.Section.ActiveSelf());
    EXPECT_FALSE(settings.DeleteConfirmationMessageBox.ActiveSelf());
    ExpectRememberedValuesKept();
}

TEST_F(AccountDeletionTest, CancellingHidesTheBoxAndSendsNothing) {
    OpenConfirmation();
    Tap(settings.DeleteCancelButton);
    EXPECT_FALSE(settings.DeleteConfirmationMessageBox.ActiveSelf());
    EXPECT_TRUE(settings.Section.ActiveSelf());
    EXPECT_FALSE(login.ActiveSelf());
    // A request needs some frames to reach the server, so a count of zero straight after the tap
    // would prove little.
    engine.StepFrames(30);
    EXPECT_EQ(server.RequestCount(), 0);
    ExpectRememberedValuesKept();
}

} // namespace
} // namespace bf::test
