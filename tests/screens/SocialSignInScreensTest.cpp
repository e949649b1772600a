/*
 * Runs the social sign-in flow once for each provider: a press on the login screen asks the SDK,
 * its ID token goes to the provider's service path, and the reply decides what follows. An
 * accepted token leads to the lobby, a refusal to the login screen's error box, and a missing user
 * name to the claim screen, which sends the same token again with the typed name. The tests script
 * the SDK and the service separately, so each can be held back or made to fail alone. A last test
 * checks the wiring of the built screens.
 */
#include "support/LoginSceneFixture.h"

#include "platform/Displays.h"
#include "platform/SocialSignIn.h"
#include "screens/AppleButton.h"
#include "screens/FacebookButton.h"
#include "screens/GoogleButton.h"
#include "screens/RegisterApple.h"
#include "screens/RegisterFB.h"
#include "screens/RegisterGoogle.h"

namespace bf::test {
namespace {

// One provider as the tests see it: its index among the built providers, its SDK name, its
// service path and the line logged when the provider signed the player in.
struct ProviderCase {
    // Must match the provider's position in screens->Providers, since Built() indexes with it; a
    // wrong number would press one provider's button and watch another's path.
    int index;
    SocialProvider provider;
    const char* path;
    // Expected in the log once the SDK hands over a token, even while the service's reply is held
    // back, and expected to be absent when the SDK reports a failure.
    const char* successLine;
};

// Found by GoogleTest through the argument's namespace; it makes a failure name the provider
// instead of dumping the struct's bytes.
void PrintTo(const ProviderCase& c, std::ostream* out) {
    *out << SocialSignIn::Name(c.provider);
}

const ProviderCase Providers[] = {
    {0, SocialProvider::Facebook, "/login_facebook.php", "Facebook login successful!"},
    {1, SocialProvider::Google, "/login_google.php", "Google login successful!"},
    {2, SocialProvider::Apple, "/login_apple.php", "Apple login successful!"},
};

// Fixture for the tests that run per provider. Its helpers read GetParam(), so a test body stays
// the same for all providers and must not name one itself.
class SocialSignInScreens : public LoginSceneFixture, public testing::WithParamInterface<ProviderCase> {
protected:
    // Builds the login screens before each provider test. The plain LoginSceneFixture test at the
    // end does not pass through here and calls Start itself.
    void SetUp() override { Start(); }

    LoginScreensBuilder::Provider& Built() { return screens->Providers[GetParam().index]; }
    const char* Path() const { return GetParam().path; }
    // Text of the claim screen's box. The login screen has an error box of its own, which is read
    // separately.
    std::string BoxText() { return Built().taken.box.Find("Text")->GetComponent<TextDisplay>()->Text(); }
    ScriptedSocialSignIn& Sdk() { return engine.platform.socialSignIn; }

    // Presses the provider's button; the SDK answers with this ID token.
    void SignInWith(const std::string& idToken) {
        // The answer has to be scripted before the tap that asks for it. Tests that need the
        // sign-in to stay pending tap without a script and call Complete later.
        Sdk().ScriptAnswer(SocialSignInResult::WithToken(idToken));
        Tap(Built().press);
    }

    // Waits until the service has seen `count` requests to the provider's path and all are handled.
    bool Handled(std::size_t count) {
        // The count runs over the whole test: after a sign-in, the first claim is Handled(2). It
        // is compared exactly, so a number already passed does not match. Settle runs only once
        // the count is reached.
        return StepUntil([&] { return RequestsTo(Path()).size() == count; }) && Settle();
    }
};

TEST_P(SocialSignInScreens, ACancelledOrFailedProviderSignInNeverShowsTheWaitIndicator) {
    const SocialSignInStatus outcomes[] = {SocialSignInStatus::Cancelled, SocialSignInStatus::AgentFailure,
                                           SocialSignInStatus::InternalFailure};
    for (const auto outcome : outcomes) {
        Tap(Built().press);
        ASSERT_TRUE(Sdk().Waiting());
        EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
        ASSERT_TRUE(Sdk().Complete(SocialSignInResult::Failed(outcome, "no")));
        // Checked before each step, so the state right after the SDK's answer is covered as well
        // as the frames that follow.
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
            engine.Step();
        }
    }
    // Three presses gave three SDK requests, so a failed attempt does not block the next one.
    EXPECT_EQ(Sdk().Requests(), std::vector<SocialProvider>(3, GetParam().provider));
    EXPECT_TRUE(RequestsTo(Path()).empty());
    EXPECT_TRUE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(Logged(GetParam().successLine));
}

TEST_P(SocialSignInScreens, AProviderTokenTheServiceAcceptsLeadsToTheLobbyAndIsRememberedAsTheSession) {
    Answer(Path(), SignedIn("provider-session"));
    // Holds the reply back so that the wait indicator can be observed; with an open gate the reply
    // might already have hidden it.
    CloseGate(Path());
    SignInWith("id-token-1");
    EXPECT_TRUE(screens->LoadingPopup.ActiveSelf());
    EXPECT_TRUE(Logged(GetParam().successLine));
    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    const auto sent = RequestsTo(Path());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("token"), "id-token-1");
    EXPECT_EQ(sent[0].Field("username"), "");
    EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(HeaderShown());
    EXPECT_EQ(Remembered().LoginToken(), "provider-session");
    // Neither the provider's token nor the session may end up in the log.
    EXPECT_FALSE(Logged("id-token-1"));
    EXPECT_FALSE(Logged("provider-session"));
}

TEST_P(SocialSignInScreens, ANeededNameIsClaimedWithTheKeptTokenUntilOneIsFree) {
    // Stored beforehand to show that a reply asking for a name leaves the remembered session
    // alone; only the successful claim replaces it.
    Remembered().SetLoginToken("old-token");
    Answer(Path(), NameNeeded());
    SignInWith("id-token-2");
    ASSERT_TRUE(Handled(1));
    ASSERT_TRUE(Built().claimSection.ActiveSelf());
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
    EXPECT_TRUE(HeaderShown());
    EXPECT_EQ(HeaderTitle(), "Claim username");
    EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    EXPECT_EQ(Remembered().LoginToken(), "old-token");

    // Sets the reply for the next request to the same path, so it has to come before the tap.
    Answer(Path(), NameTaken());
    Type(Built().claimName, "Bo");
    Tap(Built().claimButton);
    ASSERT_TRUE(Handled(2));
    EXPECT_TRUE(Built().taken.box.ActiveSelf());
    EXPECT_TRUE(Built().claimSection.ActiveSelf());
    EXPECT_FALSE(lobby.ActiveSelf());
    Tap(Built().taken.ok);
    EXPECT_FALSE(Built().taken.box.ActiveSelf());

    Answer(Path(), SignedIn("claimed-session", "Bo2"));
    Type(Built().claimName, "Bo2");
    Tap(Built().claimButton);
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    EXPECT_FALSE(Built().claimSection.ActiveSelf());
    EXPECT_FALSE(HeaderShown());
    EXPECT_EQ(Remembered().LoginToken(), "claimed-session");
    EXPECT_EQ(services.myUsername, "Bo2");

    // Request 0 is the sign-in, 1 the claim of "Bo" and 2 the claim of "Bo2". Both claims must
    // carry the token from request 0, because the SDK is not asked again.
    const auto sent = RequestsTo(Path());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].Field("token"), "id-token-2");
    EXPECT_EQ(sent[1].Field("username"), "Bo");
    EXPECT_EQ(sent[2].Field("token"), "id-token-2");
    EXPECT_EQ(sent[2].Field("username"), "Bo2");
    // The player went through the provider once.
    EXPECT_EQ(Sdk().Requests().size(), 1u);
}

TEST_P(SocialSignInScreens, AClaimThatStillNeedsANameStaysOnTheClaimScreenWithoutASession) {
    Answer(Path(), NameNeeded());
    SignInWith("id-token-3");
    ASSERT_TRUE(Handled(1));
    ASSERT_TRUE(Built().claimSection.ActiveSelf());
    // An empty name sends the token alone, and the service again asks for a name.
    Tap(Built().claimButton);
    ASSERT_TRUE(Handled(2));
    EXPECT_EQ(RequestsTo(Path())[1].Field("username"), "");
    EXPECT_TRUE(Built().taken.box.ActiveSelf());
    EXPECT_EQ(BoxText(), "Choose a user name first.") << "not that a name is taken";
    EXPECT_TRUE(Built().claimSection.ActiveSelf());
    EXPECT_FALSE(lobby.ActiveSelf());
    // Neither the running services nor the remembered login may hold a session while the name is
    // still open.
    EXPECT_FALSE(services.sessionString.has_value());
    EXPECT_FALSE(Remembered().LoginToken().has_value());
}

// The service's reason a claimed name cannot be had is what the box says; the box stands below the
// name's field and leaves it in view. A failed request says why too.
TEST_P(SocialSignInScreens, AClaimedNameTheServiceRefusesShowsItsTextBelowTheField) {
    Answer(Path(), NameNeeded());
    SignInWith("id-token-6");
    ASSERT_TRUE(Handled(1));
    const char* why = "The username must be 3 to 20 letters, digits, dots, dashes or underscores.";
    // The reason is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    Answer(Path(), std::string(R"({"hasError":false,"usernameTaken":true,"usernameNeeded":false,"error":")") +
                       why + R"("})");
    Type(Built().claimName, "B!");
    Tap(Built().claimButton);
    ASSERT_TRUE(Handled(2));
    ASSERT_TRUE(Built().taken.box.ActiveSelf());
    EXPECT_EQ(BoxText(), why);
    const auto* frame = Built().taken.box.Find("Frame");
    // Positions are taken as centres with y growing upwards: a frame at y 10 with height 40 has
    // its top edge at 10 + 20 = 30. That edge must lie below the field's bottom edge, which is its
    // centre minus half its height.
    const float frameTop = frame->Position().y + frame->GetComponent<ImageDisplay>()->Size().y / 2;
    const auto& field = Built().claimName.object;
    EXPECT_LT(frameTop, field.Position().y - field.GetComponent<ImageDisplay>()->Size().y / 2);
    Tap(Built().taken.ok);

    Answer(Path(), Refused("The sign-in token has expired."));
    Tap(Built().claimButton);
    ASSERT_TRUE(Handled(3));
    ASSERT_TRUE(Built().taken.box.ActiveSelf());
    EXPECT_EQ(BoxText(), "The sign-in token has expired.");
}

TEST_P(SocialSignInScreens, TheLoginButtonDoesNotHearTheClaimScreensReplies) {
    Answer(Path(), NameNeeded());
    SignInWith("id-token-4");
    ASSERT_TRUE(Handled(1));
    ASSERT_TRUE(Built().claimSection.ActiveSelf());
    // Taken with the claim screen already open, so later differences come from the claim replies
    // alone.
    const auto history = NavigationMain::History.size();

    // A reply that asks for a name again would send a listening login button to the claim screen
    // once more; a successful one would make it navigate a second time.
    Type(Built().claimName, "Bo");
    Tap(Built().claimButton);
    ASSERT_TRUE(Handled(2));
    EXPECT_EQ(NavigationMain::History.size(), history);
    ASSERT_TRUE(Built().taken.box.ActiveSelf());
    Tap(Built().taken.ok);

    Answer(Path(), SignedIn("claimed"));
    Tap(Built().claimButton);
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    // Gives a second navigation time to happen before the history is counted; stopping at the
    // lobby's first appearance could miss it.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(NavigationMain::History.size(), history + 1);
    EXPECT_EQ(NavigationMain::History.back().SectionObject, &lobby);
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
}

TEST_P(SocialSignInScreens, ARefusedProviderSignInShowsTheServicesTextOnTheLoginScreen) {
    Answer(Path(), Refused("Invalid token"));
    SignInWith("id-token-5");
    ASSERT_TRUE(Handled(1));
    EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    EXPECT_TRUE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(Built().claimSection.ActiveSelf());
    EXPECT_TRUE(screens->LoginError.box.ActiveSelf());
    EXPECT_EQ(screens->LoginError.box.Find("Text")->GetComponent<TextDisplay>()->Text(), "Invalid token");
}

TEST_P(SocialSignInScreens, AProviderAnswerAfterTheLoginScreenWasLeftIsDropped) {
    // No answer is scripted, so the sign-in is still pending when the player leaves for the
    // register screen.
    Tap(Built().press);
    ASSERT_TRUE(Sdk().Waiting());
    Tap(screens->CreateAccountButton);
    ASSERT_FALSE(screens->LoginSection.ActiveSelf());
    // Complete succeeds because leaving the screen does not end the SDK's request; the answer is
    // ignored on arrival.
    ASSERT_TRUE(Sdk().Complete(SocialSignInResult::WithToken("late-token")));
    engine.StepFrames(3);
    // Nobody would hear the service's reply: the wait indicator would stay up for ever.
    EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    EXPECT_TRUE(RequestsTo(Path()).empty());
    EXPECT_TRUE(screens->RegisterScreen.ActiveSelf());
}

// The generator names each instance after its provider. GoogleTest needs these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, SocialSignInScreens, testing::ValuesIn(Providers),
                         [](const testing::TestParamInfo<ProviderCase>& info) {
                             return std::string(SocialSignIn::Name(info.param.provider));
                         });

// The three providers' screens are wired to their own provider's names only.
TEST_F(LoginSceneFixture, EachProvidersScreensAreBuiltWithItsOwnNames) {
    Start();
    // Compares addresses: the provider's own component must point at the very section listed at
    // its index, in the order that the Providers table relies on.
    EXPECT_EQ(screens->Facebook.RegisterUsernameFacebookScreen, &screens->Providers[0].claimSection);
    EXPECT_EQ(screens->Google.RegisterUsernameGoogleScreen, &screens->Providers[1].claimSection);
    EXPECT_EQ(screens->Apple.RegisterUsernameAppleScreen, &screens->Providers[2].claimSection);
    // The cast gives null for any other class, so a claim controller built for the wrong provider
    // fails here.
    EXPECT_NE(dynamic_cast<RegisterFB*>(&screens->Providers[0].claim), nullptr);
    EXPECT_NE(dynamic_cast<RegisterGoogle*>(&screens->Providers[1].claim), nullptr);
    EXPECT_NE(dynamic_cast<RegisterApple*>(&screens->Providers[2].claim), nullptr);
    EXPECT_EQ(screens->Providers[1].press.broadcastMessage, "onGoogleLoginClicked");
    EXPECT_EQ(screens->Providers[2].claimButton.broadcastMessage, "onAppleRegisterClicked");
}

} // namespace
} // namespace bf::test
