#pragma once

#include "platform/SocialSignIn.h"

#include <deque>
#include <vector>

namespace bf {

// A social sign-in driven by the test. A sign-in takes the next scripted answer at once when one is
// queued; otherwise it waits until the test completes it, as a player would finish the provider's
// own screens.
class ScriptedSocialSignIn : public SocialSignIn {
public:
    void SignIn(SocialProvider provider, Completion done) override;

    // Queues the answer of a later sign-in.
    void ScriptAnswer(SocialSignInResult result);

    // Whether a sign-in waits for its answer.
    bool Waiting() const { return !pending_.empty(); }

    // Answers the oldest waiting sign-in; returns false when none waits.
    bool Complete(const SocialSignInResult& result);

    // The providers asked, oldest first.
    const std::vector<SocialProvider>& Requests() const { return requests_; }

private:
    std::deque<SocialSignInResult> answers_;
    std::deque<Completion> pending_;
    std::vector<SocialProvider> requests_;
};

} // namespace bf
