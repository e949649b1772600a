#pragma once

#include "common/ChallengeCodec.h"

#include <string>

namespace bf {

// What the session manager hands the challenge box from the game server, on the main thread, with
// the names decoded.
class ChallengeEvents {
public:
    virtual ~ChallengeEvents() = default;

    // "CHALLENGED": a friend asks for a match, open for this many seconds.
    virtual void onChallenged(const std::string& name, int seconds) = 0;
    // "CHALLENGE_CLOSED": that challenge is no longer open.
    virtual void onChallengeClosed(const std::string& name) = 0;
    // "CHALLENGE_SENT": the user's challenge is open for this many seconds.
    virtual void onChallengeSent(const std::string& name, int seconds) = 0;
    // "CHALLENGE_REFUSED": no match comes of the user's challenge, for this reason.
    virtual void onChallengeRefused(const std::string& name, ChallengeCodec::Reason reason) = 0;
    // A match was found: whatever the box shows is over.
    virtual void onMatchStarting() = 0;
};

} // namespace bf
