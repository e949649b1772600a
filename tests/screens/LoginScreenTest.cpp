/*
 * Runs the login screen in a stepped scene against a scripted account service and checks what the
 * player sees, what is sent and what is remembered afterwards. Remembered values and the reply to
 * a token sign-in are put in place before Start, since starting the scene reads them. Answer sets
 * the reply for a path, CloseGate holds it back so the waiting state can be examined, and
 * OpenGates lets it through. StepUntil then runs frames until the awaited change shows, and
 * RequestsTo tells what reached the service.
 */
#include "support/LoginSceneFixture.h"

#include "platform/Displays.h"
#include "screens/LoginController.h"

#include <functional>

namespace bf::test {
namespace {

constexpr const char* TokenPath = "/login_via_token.php";
constexpr const char* LoginPath = "/login.php";

class LoginScreen : public LoginSceneFixture {
protected:
    GameObject& Popup() { return screens->LoadingPopup; }
    GameObject& Section() { return screens->LoginSection; }
    std::string ErrorText() {
        return screens->LoginError.box.Find("Text")->GetComponent<TextDisplay>()->Text();
    }

    // The value the last save of the settings store persisted under a key.
    std::optional<std::string> SavedSetting(std::string_view key) {
        // Reads the saved values, not the live ones, so a match proves that the setting was
        // written out and not merely changed. A key that was never saved gives nullopt, and a
        // value of another type makes std::get throw.
        const auto& saved = engine.platform.settings.Saved();
        const auto found = saved.find(key);
        if (found == saved.end()) {
            return std::nullopt;
        }
        return std::get<std::string>(found->second);
    }

    // Waits for exactly one registration request and then lets the scene come to rest. The tests
    // that check for an absent token request use it as a marker: by then such a request would have
    // had its chance to arrive.
    bool RegistrationDone() {
        return StepUntil([&] { return RequestsTo(RegisterDevicePath).size() == 1; }) && Settle();
    }
};

TEST_F(LoginScreen, AFirstRunTriesNoTokenKeepsSoundOnRegistersTheDeviceAndPrefillsEmptyFields) {
    Start();
    EXPECT_FALSE(Popup().ActiveSelf());
    ASSERT_TRUE(RegistrationDone());
    EXPECT_TRUE(RequestsTo(TokenPath).empty());
    EXPECT_FALSE(Popup().ActiveSelf());
    EXPECT_TRUE(sound->IsSoundOn);
    EXPECT_TRUE(music->ActiveSelf());

    // A text is left in the field and the enable message is sent by hand, without hiding the
    // section first, so the checks that follow show that the handler itself resets the form.
    screens->Username.input.SetText("stale");
    Section().SendMessageDown("onEnable");
    EXPECT_EQ(screens->Username.input.Title, "");
    EXPECT_EQ(screens->Password.input.Title, "");
    EXPECT_TRUE(screens->Username.input.Placeholder->ActiveSelf());
    EXPECT_TRUE(Section().ActiveSelf());
    EXPECT_FALSE(lobby.ActiveSelf());
}

TEST_F(LoginScreen, AnEmptyRememberedTokenIsNotTried) {
    engine.platform.credentials.Set(RememberedSettings::LoginTokenKey, "");
    Start();
    ASSERT_TRUE(RegistrationDone());
    EXPECT_TRUE(RequestsTo(TokenPath).empty());
    EXPECT_FALSE(Popup().ActiveSelf());
}

// The form offers the remembered name and never a password, each time it shows, whatever was typed
// into it before.
TEST_F(LoginScreen, TheFormShowsTheRememberedNameAndNoPasswordEachTimeItShows) {
    Remembered().SetUsername("ann", SaveNow::Yes);
    Remembered().SetPassword("s3cret");
    Start();
    // The first round checks the form as Start shows it, the second after it has been typed into,
    // hidden and shown again. Title is the field's value and textMesh what is drawn, so both are
    // compared.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(screens->Username.input.Title, "ann");
        EXPECT_EQ(screens->Username.input.textMesh->Text(), "ann");
        EXPECT_EQ(screens->Password.input.Title, "");
        EXPECT_EQ(screens->Password.input.textMesh->Text(), "");
        Type(screens->Username, "Skipper");
        Type(screens->Password, "typed");
        Section().SetActive(false);
        Section().SetActive(true);
        engine.Step();
    }
}

TEST_F(LoginScreen, AnAcceptedTokenIsReplacedByTheNewSessionStringAndLeadsToTheLobby) {
    Remembered().SetLoginToken("token-from-last-run");
    Answer(TokenPath, SignedIn("session-issued-now"));
    Start();
    EXPECT_TRUE(Popup().ActiveSelf());
    // The device registration starts beside the token sign-in.
    EXPECT_TRUE(services.RegisteringDevice);
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    const auto sent = RequestsTo(TokenPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("token"), "token-from-last-run");
    EXPECT_FALSE(Popup().ActiveSelf());
    EXPECT_FALSE(Section().ActiveSelf());
    EXPECT_FALSE(HeaderShown());
    EXPECT_EQ(HeaderTitle(), "");
    EXPECT_EQ(Remembered().LoginToken(), "session-issued-now");
    EXPECT_TRUE(Logged("HttpsServicesOnOnLogin success: true"));
    // The registration runs beside the sign-in, so its request may arrive after the lobby opens
    // and has to be waited for separately.
    EXPECT_TRUE(StepUntil([&] { return RequestsTo(RegisterDevicePath).size() == 1; }));
}

TEST_F(LoginScreen, ARejectedTokenShowsTheServicesTextAndStaysRemembered) {
    Remembered().SetLoginToken("stale-token");
    Answer(TokenPath, Refused("Invalid token"));
    Start();
    EXPECT_TRUE(Popup().ActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return !Popup().ActiveSelf(); }));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Section().ActiveSelf());
    EXPECT_FALSE(lobby.ActiveSelf());
    EXPECT_TRUE(screens->LoginError.box.ActiveSelf());
    EXPECT_EQ(ErrorText(), "Invalid token");
    // A refusal does not erase the token, so the next start would send it again.
    EXPECT_EQ(Remembered().LoginToken(), "stale-token");
    EXPECT_TRUE(Logged("HttpsServicesOnOnLogin success: false"));
}

// A failed password sign-in says why in the login screen's error box, whose OK closes it: the
// service's own text, or that the server could not be reached when no answer came back.
TEST_F(LoginScreen, AFailedSignInShowsTheServicesTextOrThatTheServerWasNotReached) {
    struct Case {
        const char* name;
        // Run inside the loop just before its attempt, since the cases change shared replies and
        // settings and would overwrite one another if arranged up front.
        std::function<void()> arrange;
        const char* shown;
    };
    // The unreachable case has to stay last: it points the service address at a local port where
    // no server is expected and nothing sets the address back, so a case after it would not reach
    // the scripted replies.
    const Case cases[] = {
        {"refused", [&] { Answer(LoginPath, Refused("Wrong user name or password.")); },
         "Wrong user name or password."},
        {"refused without a text", [&] { Answer(LoginPath, Refused("")); }, "Could not reach the server."},
        {"unreachable",
         [&] { engine.platform.configuration.Set(Configuration::AccountServiceUrl, "https://127.0.0.1:1"); },
         "Could not reach the server."},
    };
    Start();
    ASSERT_TRUE(RegistrationDone());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Type(screens->Username, "ann@example.com");
        Type(screens->Password, "typo");
        Tap(screens->LoginButton);
        // The popup is up as soon as the tap returns, so waiting for it to close cannot end before
        // this attempt does.
        ASSERT_TRUE(StepUntil([&] { return !Popup().ActiveSelf(); }));
        EXPECT_TRUE(screens->LoginError.box.ActiveSelf());
        EXPECT_EQ(ErrorText(), c.shown);
        EXPECT_TRUE(Section().ActiveSelf());
        Tap(screens->LoginError.ok);
        EXPECT_FALSE(screens->LoginError.box.ActiveSelf());
    }
}

// The remembered "Sound" value at the creation of the login screen, and whether sound stays on.
class SoundSetting : public LoginSceneFixture,
                     public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(SoundSetting, OnlyTheExactTextOffSwitchesSoundOff) {
    const auto [value, soundOn] = GetParam();
    if (value != nullptr) {
        engine.platform.settings.SetString(RememberedSettings::SoundKey, value);
    }
    Start();
    EXPECT_EQ(sound->IsSoundOn, soundOn);
    EXPECT_EQ(music->ActiveSelf(), soundOn);
}

// Neither capitals nor a trailing space count as a match: "Off", "OFF" and "off " leave sound on.
// The first pair spells out its types because a bare nullptr would be deduced as std::nullptr_t
// instead of const char*.
INSTANTIATE_TEST_SUITE_P(LoginScreen, SoundSetting,
                         testing::Values(std::pair<const char*, bool>{nullptr, true}, std::pair{"on", true},
                                         std::pair{"Off", true}, std::pair{"OFF", true},
                                         std::pair{"off ", true}, std::pair{"off", false}));

TEST_F(LoginScreen, ALoginWithEmptyFieldsIsStillSentAndTheEmptyTextsAreRemembered) {
    Remembered().SetUsername("earlier", SaveNow::Yes);
    Remembered().SetPassword("earlier-pw");
    Answer(LoginPath, Refused("Wrong user name or password"));
    // The held reply keeps the exchange open, so the checks up to OpenGates see what the tap alone
    // has stored.
    CloseGate(LoginPath);
    Start();
    // The player empties the name the form offered.
    screens->Username.input.SetText("");
    const int saves = engine.platform.settings.SaveCount();
    Tap(screens->LoginButton);
    EXPECT_TRUE(Popup().ActiveSelf());
    EXPECT_EQ(Remembered().Username(), "");
    EXPECT_EQ(SavedSetting(RememberedSettings::UsernameKey), "");
    EXPECT_GT(engine.platform.settings.SaveCount(), saves);
    EXPECT_EQ(Remembered().Password(), "");

    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return !Popup().ActiveSelf(); }));
    const auto sent = RequestsTo(LoginPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "password"}));
    EXPECT_EQ(sent[0].Field("email"), "");
    EXPECT_EQ(sent[0].Field("password"), "");
    EXPECT_TRUE(Section().ActiveSelf());
    EXPECT_EQ(Remembered().Username(), "");
    EXPECT_FALSE(Remembered().LoginToken().has_value());
}

TEST_F(LoginScreen, TheTypedValuesAreRememberedBeforeTheReplyAndTheSessionAfterIt) {
    Answer(LoginPath, SignedIn("fresh-session"));
    CloseGate(LoginPath);
    Start();
    Type(screens->Username, "ann@example.com");
    // The space and the ampersand have a meaning of their own in a form-encoded body, so the later
    // comparison shows that the password arrives whole.
    Type(screens->Password, "pa ss&1");
    Tap(screens->LoginButton);
    engine.StepFrames(3);
    ASSERT_TRUE(lobby.ActiveSelf() == false && Popup().ActiveSelf());
    EXPECT_EQ(SavedSetting(RememberedSettings::UsernameKey), "ann@example.com");
    EXPECT_EQ(Remembered().Password(), "pa ss&1");
    EXPECT_FALSE(Remembered().LoginToken().has_value());

    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    const auto sent = RequestsTo(LoginPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("email"), "ann@example.com");
    EXPECT_EQ(sent[0].Field("password"), "pa ss&1");
    EXPECT_EQ(Remembered().LoginToken(), "fresh-session");
    EXPECT_FALSE(Popup().ActiveSelf());
    EXPECT_FALSE(Section().ActiveSelf());
}

TEST_F(LoginScreen, AnUpdateDemandedWhileTheTokenSignInRunsShowsTheDecodedAddressAndTheSignInStillEnds) {
    Remembered().SetLoginToken("token-1");
    Answer(TokenPath, SignedIn("session-2"));
    // Only the token path is held, so the registration's reply, which carries the update demand,
    // is handled while the sign-in is still waiting.
    CloseGate(TokenPath);
    // The address is form-encoded once: %3A, %2F and %3F turn into a colon, a slash and a question
    // mark, while "brine%2Bfleet" gives "brine+fleet" and the bare plus in "v+2" becomes a space,
    // "v 2".
    Answer(RegisterDevicePath,
           UpdateDemanded("https%3A%2F%2Fstore.example%2Fapp%3Fname%3Dbrine%2Bfleet%26v+2"));
    Start();
    ASSERT_TRUE(StepUntil([&] { return updateObject.ActiveSelf(); }));
    EXPECT_EQ(updateScreen.updateUrl, "https://store.example/app?name=brine+fleet&v 2");
    EXPECT_TRUE(Popup().ActiveSelf());
    EXPECT_FALSE(lobby.ActiveSelf());

    // The update screen does not cancel the sign-in: once its reply comes through, the lobby opens
    // and the new session is stored.
    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    EXPECT_FALSE(Popup().ActiveSelf());
    EXPECT_EQ(Remembered().LoginToken(), "session-2");
}

TEST_F(LoginScreen, ARegistrationWithoutAnUpdateDemandShowsNothingEvenWhenRefused) {
    // An address is present although no update is required, so this also shows that the flag
    // decides and not the address.
    Answer(
        RegisterDevicePath,
        R"({"hasError":true,"error":"Unknown device","release_manager":{"update_required":false,"update_url":"https%3A%2F%2Fx"}})");
    Start();
    ASSERT_TRUE(RegistrationDone());
    EXPECT_FALSE(updateObject.ActiveSelf());
    EXPECT_TRUE(Section().ActiveSelf());
}

TEST_F(LoginScreen, TheAccountCreationAndPasswordResetButtonsOpenTheirScreensUnderTheirTitles) {
    struct Case {
        GenericButton* button;
        GameObject* section;
        const char* title;
    };
    Start();
    const Case cases[] = {{&screens->CreateAccountButton, &screens->RegisterScreen, "Create Account"},
                          {&screens->ForgotPasswordButton, &forgotPassword, "Password reset"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Tap(*c.button);
        EXPECT_TRUE(c.section->ActiveSelf());
        EXPECT_FALSE(Section().ActiveSelf());
        EXPECT_TRUE(HeaderShown());
        EXPECT_EQ(HeaderTitle(), c.title);
        // Going back is part of the check and also needed by the next round, whose button lies in
        // the login section.
        Tap(*game.Header.BackButton);
        EXPECT_TRUE(Section().ActiveSelf());
        EXPECT_FALSE(c.section->ActiveSelf());
        EXPECT_FALSE(HeaderShown());
    }
}

TEST_F(LoginScreen, TheWaitIndicatorKeepsTouchesOffTheScreen) {
    Answer(LoginPath, SignedIn("s"));
    CloseGate(LoginPath);
    Start();
    Tap(screens->LoginButton);
    ASSERT_TRUE(Popup().ActiveSelf());
    // Both taps land on the popup instead of the buttons beneath. A second sign-in would show up
    // in the number of requests, which is therefore counted after the scene has settled.
    Tap(screens->LoginButton);
    Tap(screens->CreateAccountButton);
    EXPECT_FALSE(screens->RegisterScreen.ActiveSelf());
    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RequestsTo(LoginPath).size(), 1u);
}

} // namespace
} // namespace bf::test
