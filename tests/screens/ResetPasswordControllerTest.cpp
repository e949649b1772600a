/*
 * Drives the password-reset screen by taps and typing against a scripted server. Both tests open
 * the section over the start section and press the reset button, then check the message box, the
 * requests the server received and where OK leads. The message and the way back hang on the taps
 * alone, so neither test waits for a reply before checking them.
 */
#include "screens/ResetPasswordController.h"
#include "app/SettingsScreensBuilder.h"
#include "support/AccountScreensScene.h"

namespace bf::test {
namespace {

// The password-reset screen, opened from the start section as the login screen opens it, before any
// sign-in.
class ResetPasswordControllerTest : public AccountScreensScene {
protected:
    ResetPasswordControllerTest() {
        // The member initializers below run before this body, so the screens are built first and
        // the e-mail and session are emptied before a test opens the section.
        services->email.reset();
        services->sessionString.reset();
    }

    SettingsScreensBuilder::Objects screens =
        SettingsScreensBuilder::Build(game.Screens, {nullptr, nullptr, services});
    SettingsScreensBuilder::ResetPasswordScreen& screen = screens.ResetPassword;
};

TEST_F(ResetPasswordControllerTest, AnEmptyFieldShowsTheMessageAndSendsNothing) {
    Open(screen.Section, "Password reset");
    Tap(screen.ResetButton);
    EXPECT_TRUE(screen.MessageBoxForReset.ActiveSelf());
    // Thirty frames give a request time to go out; counting straight after the tap could miss a
    // late one.
    engine.StepFrames(30);
    EXPECT_EQ(server.RequestCount(), 0);

    Tap(screen.OkButton);
    EXPECT_FALSE(screen.MessageBoxForReset.ActiveSelf());
    EXPECT_FALSE(screen.Section.ActiveSelf());
    EXPECT_TRUE(game.StartSection.ActiveSelf()) << "OK goes back to where the screen was opened from";
}

TEST_F(ResetPasswordControllerTest, ATypedAddressIsSentAndTheMessageIsShownWithoutWaiting) {
    server.ReplyWith({200, "OK", "", true});
    Open(screen.Section, "Password reset");
    Type(screen.EmailField, "ann@example.com");
    Tap(screen.ResetButton);
    EXPECT_TRUE(screen.MessageBoxForReset.ActiveSelf()) << "shown before any reply";

    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/request_reset_password.php");
    // Compares the whole list of names, so an extra field sent along fails too.
    EXPECT_EQ(request.FieldNames(), std::vector<std::string>{"email"});
    EXPECT_EQ(request.Field("email"), "ann@example.com");

    Tap(screen.OkButton);
    EXPECT_TRUE(game.StartSection.ActiveSelf()) << "the reply is not awaited";
    EXPECT_FALSE(screen.Section.ActiveSelf());
}

} // namespace
} // namespace bf::test
