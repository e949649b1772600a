/*
 * Keeps a connection's server lines in match order. The caller asks Fits before handling a line
 * and calls Took only once handling has succeeded, so a line whose handler throws leaves the phase
 * as it was. Took itself checks nothing and relies on that order.
 */
#include "net/MatchPhase.h"

#include "common/ProtocolWords.h"

namespace bf {

bool MatchPhase::Fits(std::string_view command) const {
    namespace Words = ProtocolWords;
    const bool inMatch = phase_ == Phase::Placing || phase_ == Phase::FleetFixed || phase_ == Phase::Shooting;
    // A challenge accepted on the result screen starts the next match on the same connection.
    if (command == Words::MatchFound) {
        return phase_ == Phase::Searching || phase_ == Phase::Over;
    }
    if (command == Words::MatchResume || command == Words::NoMatchHeld) {
        return phase_ == Phase::Searching;
    }
    // Handling these lines dereferences the state stored by "MATCH_RESUME", so none may pass
    // before it.
    if (command == Words::ResumeFleet || command == Words::ResumeShot || command == Words::ResumeEnd) {
        return phase_ == Phase::Resuming;
    }
    if (command == Words::OpponentAway || command == Words::OpponentBack) {
        return inMatch;
    }
    if (command == Words::ShipsPlaced) {
        return phase_ == Phase::Placing;
    }
    if (command == Words::ShootingStarts) {
        return phase_ == Phase::FleetFixed;
    }
    if (command == Words::MyShotResult || command == Words::OpponentShotResult) {
        return phase_ == Phase::Shooting;
    }
    // The server relays chat and rings only while the match runs.
    if (command == Words::GameResult || command == Words::Chat || command == Words::Ring) {
        return inMatch;
    }
    return true;
}

// Words without a branch leave the phase alone. "RESUME_END" is one of them: its handler has
// already set the phase through ResumeAt, which must not be overwritten here.
void MatchPhase::Took(std::string_view command) {
    namespace Words = ProtocolWords;
    if (command == Words::MatchFound) {
        phase_ = Phase::Placing;
    } else if (command == Words::MatchResume) {
        phase_ = Phase::Resuming;
    } else if (command == Words::ShipsPlaced) {
        phase_ = Phase::FleetFixed;
    } else if (command == Words::ShootingStarts) {
        phase_ = Phase::Shooting;
    } else if (command == Words::GameResult) {
        phase_ = Phase::Over;
    }
}

} // namespace bf
