/*
 * Drives the password-change screen through its outcomes: a check that fails before anything is
 * sent, an accepted change, a refusal by the service and a failed exchange. Each test sets the
 * server's reply if it needs one, opens the screen from the settings, fills the three fields and
 * taps the change button. It then looks at the loading, success and failure popups, of which the
 * right one alone may be up, and at the requests the server received. After an accepted change the
 * stored password must be the new one.
 */
#include "screens/ChangePasswordController.h"
#include "app/SettingsScreensBuilder.h"
#include "support/AccountScreensScene.h"

namespace bf::test {
namespace {

// The password-change screen, reached from the settings screen as the user does.
class ChangePasswordControllerTest : public AccountScreensScene {
protected:
    // Differs from the new password used in the tests, so a stored password that was not replaced
    // is noticed.
    ChangePasswordControllerTest() { engine.platform.credentials.Set("password", "typed-at-login"); }

    void OpenFromSettings() {
        Open(screens.Settings.Section, "Settings");
        Tap(screens.Settings.ChangePasswordButton);
        ASSERT_TRUE(screen.Section.ActiveSelf());
    }

    void Fill(const std::string& current, const std::string& changed, const std::string& confirm) {
        Type(screen.CurrentPassword, current);
        Type(screen.NewPassword, changed);
        Type(screen.ConfirmNewPassword, confirm);
    }

    // No login section is passed, since these tests move only between the settings and the
    // password-change screen.
    SettingsScreensBuilder::Objects screens =
        SettingsScreensBuilder::Build(game.Screens, {nullptr, nullptr, services});
    SettingsScreensBuilder::ChangePasswordScreen& screen = screens.ChangePassword;
};

TEST_F(ChangePasswordControllerTest, TheFirstFailingCheckIsShownAndNothingIsSent) {
    struct Case {
        std::string current, changed, confirm, message;
    };
    const std::string currentEmpty = "Current password can not be empty!";
    const std::string newEmpty = "New password can not be empty!";
    const std::string mismatch = "New Password and Confirm new Password don't match!";
    // The checks run in a fixed order: current password, new password, then the comparison. The
    // first row fails on both empty fields but reports the current password, and the row with
    // "something" is also a mismatch but reports the empty new password. The comparison is exact,
    // so a different case or a trailing space counts as a mismatch.
    const Case cases[] = {
        {"", "", "", currentEmpty},
        {"", "Secret1", "Secret1", currentEmpty},
        {"old-one", "", "", newEmpty},
        {"old-one", "", "something", newEmpty},
        {"old-one", "Secret1", "secret1", mismatch},
        {"old-one", "Secret1", "Secret1 ", mismatch},
        {"old-one", "Secret1", "", mismatch},
    };
    OpenFromSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current + "|" + c.changed + "|" + c.confirm);
        // The fields still hold the texts of the row before, so this relies on Type replacing a
        // text and not adding to it.
        Fill(c.current, c.changed, c.confirm);
        Tap(screen.ChangeButton);
        EXPECT_TRUE(screen.PopupFail.ActiveSelf());
        EXPECT_EQ(screen.TextFieldError.Text(), c.message);
        EXPECT_FALSE(screen.PopupLoading.ActiveSelf());
        EXPECT_FALSE(screen.PopupSuccess.ActiveSelf());

        Tap(screen.FailOkButton);
        EXPECT_FALSE(screen.PopupFail.ActiveSelf());
        EXPECT_TRUE(screen.Section.ActiveSelf()) << "OK of the failure stays on the screen";
        EXPECT_EQ(screen.CurrentPassword.Title, c.current) << "the fields keep their texts";
        EXPECT_EQ(screen.NewPassword.Title, c.changed);
        EXPECT_EQ(screen.ConfirmNewPassword.Title, c.confirm);
    }
    // Frames for a request sent by mistake to reach the server before the count is read.
    engine.StepFrames(10);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(ChangePasswordControllerTest, AnAcceptedChangeShowsSuccessAndItsOkReturnsToSettings) {
    // The reply is held back until Release, which keeps the screen in its waiting state long
    // enough to look at it.
    HoldReplies({200, "OK", R"({"hasError":false})"});
    OpenFromSettings();
    Fill("typed-at-login", "NewSecret1", "NewSecret1");
    Tap(screen.ChangeButton);
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    // The request has arrived but has no answer yet, so the popup must still be up some frames
    // later.
    engine.StepFrames(3);
    EXPECT_TRUE(screen.PopupLoading.ActiveSelf()) << "the wait indicator is up until the reply";
    EXPECT_FALSE(screen.PopupSuccess.ActiveSelf());

    Release();
    ASSERT_TRUE(StepUntil([&] { return screen.PopupSuccess.ActiveSelf(); }));
    EXPECT_FALSE(screen.PopupLoading.ActiveSelf());
    EXPECT_FALSE(screen.PopupFail.ActiveSelf());
    const auto requests = server.Requests();
    // Checked with an assertion because the lines below read the first element; it also shows that
    // one tap sends one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/change_password.php");
    EXPECT_EQ(requests[0].FieldNames(),
              (std::vector<std::string>{"email", "oldPassword", "newPassword", "session"}));
    EXPECT_EQ(requests[0].Field("oldPassword"), "typed-at-login");
    EXPECT_EQ(requests[0].Field("newPassword"), "NewSecret1");

    Tap(screen.SuccessOkButton);
    EXPECT_FALSE(screen.PopupSuccess.ActiveSelf());
    EXPECT_FALSE(screen.Section.ActiveSelf());
    EXPECT_TRUE(screens.Settings.Section.ActiveSelf());
    EXPECT_EQ(HeaderTitle(), "Settings");

    EXPECT_EQ(engine.platform.credentials.Get("password"), "NewSecret1")
        << "the remembered password is the one that now signs in";
    // Neither password nor the session value may turn up in a log line, whichever part of the
    // program wrote it.
    for (const auto& line : engine.platform.log.Lines()) {
        EXPECT_EQ(line.find("NewSecret1"), std::string::npos) << line;
        EXPECT_EQ(line.find("typed-at-login"), std::string::npos) << line;
        EXPECT_EQ(line.find("session-secret-1"), std::string::npos) << line;
    }
}

TEST_F(ChangePasswordControllerTest, TheServicesOwnTextIsShownAsReceived) {
    server.ReplyWith({200, "OK", R"({"hasError":true,"error":"Old password is wrong \u00e9 <b>"})"});
    OpenFromSettings();
    Fill("wrong", "NewSecret1", "NewSecret1");
    Tap(screen.ChangeButton);
    ASSERT_TRUE(StepUntil([&] { return screen.PopupFail.ActiveSelf(); }));
    EXPECT_EQ(screen.TextFieldError.Text(), "Old password is wrong \xC3\xA9 <b>");
    EXPECT_FALSE(screen.PopupLoading.ActiveSelf());
    EXPECT_FALSE(screen.PopupSuccess.ActiveSelf());

    Tap(screen.FailOkButton);
    EXPECT_TRUE(screen.Section.ActiveSelf());
    EXPECT_EQ(screen.CurrentPassword.Title, "wrong");
}

TEST_F(ChangePasswordControllerTest, AFailedExchangeIsShownAsAFailureNotASuccess) {
    server.ReplyWith({500, "Internal Server Error", "<html>down</html>"});
    OpenFromSettings();
    Fill("typed-at-login", "NewSecret1", "NewSecret1");
    Tap(screen.ChangeButton);
    // Waits for the loading popup to go and not for the failure popup, so that a success shown by
    // mistake fails the checks below at once and does not run into a timeout.
    ASSERT_TRUE(StepUntil([&] { return !screen.PopupLoading.ActiveSelf(); }));
    EXPECT_TRUE(screen.PopupFail.ActiveSelf());
    EXPECT_FALSE(screen.PopupSuccess.ActiveSelf());
    // The wording is left open here; the user must only be told something.
    EXPECT_FALSE(screen.TextFieldError.Text().empty());
}

} // namespace
} // namespace bf::test
