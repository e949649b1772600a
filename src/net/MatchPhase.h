#pragma once

#include <string_view>

namespace bf {

// Where one connection's match stands, as the server's lines tell it: searching until
// "MATCH_FOUND", placing until "SHIPS_PLACED", fleet fixed until "SHOOTING_STARTS", shooting until
// "GAME_RESULT", then over. A new connection that takes a held match back reads its state from
// "MATCH_RESUME" to "RESUME_END" and then stands where the state says. A match line that does not fit the
// phase (a result before any match, a shot after the result) is to be ignored; lines outside the match (ping,
// upgrade, session expiry, unknown words) fit every phase.
class MatchPhase {
public:
    enum class Phase { Searching, Resuming, Placing, FleetFixed, Shooting, Over };

    // Whether a line with this command word may be handled now.
    bool Fits(std::string_view command) const;

    // Moves on after a fitting line with this command word was handled.
    void Took(std::string_view command);

    // Back to searching, for a new connection.
    void Reset() { phase_ = Phase::Searching; }

    // The match taken back after a lost connection stands at this phase ("RESUME_END").
    void ResumeAt(Phase phase) { phase_ = phase; }

    Phase Current() const { return phase_; }

private:
    Phase phase_ = Phase::Searching;
};

} // namespace bf
