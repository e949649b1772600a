/*
 * Exercises two sources of social sign-in results: one answers from configuration entries, the
 * other from answers that the test supplies through the headless engine. Both hand their result to
 * a callback. The tests count or collect those callbacks to pin down when an answer arrives and in
 * which order.
 */
#include "platform/Configuration.h"
#include "platform/ConfiguredSocialSignIn.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace bf {
namespace {

TEST(ConfiguredSocialSignIn, AnswersWithTheProvidersConfiguredTokenOrCancels) {
    auto configuration = Configuration::Defaults();
    configuration.Set("social.google.token", "dev-google-token");
    // An empty token counts as no token, so the Apple case expects Cancelled rather than a success
    // with empty text. Facebook is not set here, so its case rests on what Defaults() holds.
    configuration.Set("social.apple.token", "");
    ConfiguredSocialSignIn signIn(configuration);

    struct Case {
        SocialProvider provider;
        SocialSignInStatus status;
        const char* token;
    };
    const Case cases[] = {
        {SocialProvider::Google, SocialSignInStatus::Success, "dev-google-token"},
        {SocialProvider::Facebook, SocialSignInStatus::Cancelled, ""},
        {SocialProvider::Apple, SocialSignInStatus::Cancelled, ""}, // configured empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SocialSignIn::Name(c.provider));
        int calls = 0;
        std::optional<SocialSignInResult> result;
        signIn.SignIn(c.provider, [&](const SocialSignInResult& r) {
            ++calls;
            result = r;
        });
        // The callback must have run exactly once by the time SignIn returns. This has to be an
        // ASSERT, because result is dereferenced below and would be empty without a call.
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->idToken, c.token);
    }
    EXPECT_EQ(ConfiguredSocialSignIn::TokenKey(SocialProvider::Facebook), "social.facebook.token");
}

TEST(ScriptedSocialSignIn, ScriptedAnswersComeAtOnceOthersWaitForTheTestInOrder) {
    HeadlessEngine engine;
    auto& scripted = engine.platform.socialSignIn;
    // Requests go in through this interface, while scripted is the test's side of the same engine.
    SocialSignIn& signIn = engine.platform.Services().socialSignIn;
    std::vector<std::string> answers;
    auto record = [&](const SocialSignInResult& r) {
        answers.push_back(r.Succeeded() ? r.idToken : r.message);
    };

    scripted.ScriptAnswer(SocialSignInResult::WithToken("t1"));
    signIn.SignIn(SocialProvider::Apple, record);
    EXPECT_EQ(answers, std::vector<std::string>{"t1"});
    EXPECT_FALSE(scripted.Waiting());

    signIn.SignIn(SocialProvider::Facebook, record);
    signIn.SignIn(SocialProvider::Google, record);
    EXPECT_TRUE(scripted.Waiting());
    EXPECT_EQ(answers.size(), 1u);
    // Each Complete ends one waiting request. The first two calls use up the Facebook and Google
    // requests; the third finds none waiting, returns false, and "t4" never reaches answers.
    EXPECT_TRUE(scripted.Complete(SocialSignInResult::Failed(SocialSignInStatus::Cancelled, "cancelled")));
    EXPECT_TRUE(scripted.Complete(SocialSignInResult::WithToken("t3")));
    EXPECT_FALSE(scripted.Complete(SocialSignInResult::WithToken("t4")));
    EXPECT_EQ(answers, (std::vector<std::string>{"t1", "cancelled", "t3"}));
    EXPECT_EQ(scripted.Requests(),
              (std::vector<SocialProvider>{SocialProvider::Apple, SocialProvider::Facebook,
                                           SocialProvider::Google}));
}

} // namespace
} // namespace bf
