/*
 * Pairs sign-ins with scripted answers in order. A queued answer completes SignIn before it
 * returns; without one, the completion waits for Complete.
 */
#include "platform/headless/ScriptedSocialSignIn.h"

namespace bf {

void ScriptedSocialSignIn::SignIn(SocialProvider provider, Completion done) {
    requests_.push_back(provider);
    if (answers_.empty()) {
        pending_.push_back(std::move(done));
        return;
    }
    const auto answer = std::move(answers_.front());
    // Removed before the completion runs, so a sign-in started from there takes the next answer.
    answers_.pop_front();
    if (done) {
        done(answer);
    }
}

void ScriptedSocialSignIn::ScriptAnswer(SocialSignInResult result) {
    // A sign-in already waiting does not take this answer; Complete ends that one.
    answers_.push_back(std::move(result));
}

bool ScriptedSocialSignIn::Complete(const SocialSignInResult& result) {
    if (pending_.empty()) {
        return false;
    }
    // Taken off the queue first: the completion may start another sign-in.
    auto done = std::move(pending_.front());
    pending_.pop_front();
    if (done) {
        done(result);
    }
    return true;
}

} // namespace bf
