#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bf {

// The identity providers a player can sign in with.
enum class SocialProvider { Facebook, Google, Apple };

// How a provider sign-in ended.
enum class SocialSignInStatus { Success, Cancelled, AgentFailure, InternalFailure };

// What a provider sign-in reports: on success the provider's account and ID token, otherwise a
// status saying why it stopped and the provider's message.
struct SocialSignInResult {
    SocialSignInStatus status = SocialSignInStatus::Cancelled;
    std::string userId;
    std::string idToken;
    std::string displayName;
    std::string email;
    std::string pictureUrl;
    std::string message;

    // Whether the sign-in succeeded.
    bool Succeeded() const { return status == SocialSignInStatus::Success; }

    // A successful result carrying an ID token.
    static SocialSignInResult WithToken(std::string token);
    // A result that ended without a token.
    static SocialSignInResult Failed(SocialSignInStatus status, std::string message = {});
};

// The social sign-in SDK: one operation, sign in with a provider. The completion is called exactly
// once and always on the main thread (it may be called before SignIn returns), so it may touch the
// scene.
class SocialSignIn {
public:
    using Completion = std::function<void(const SocialSignInResult&)>;

    virtual ~SocialSignIn() = default;

    // Asks the provider to sign the player in and reports the outcome through `done`.
    virtual void SignIn(SocialProvider provider, Completion done) = 0;

    // The provider's name in lower case ("facebook", "google", "apple").
    static std::string_view Name(SocialProvider provider);
};

} // namespace bf
