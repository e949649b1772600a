/*
 * Builds the lines that carry a match's state and reads their words back for the decoding
 * templates in the header. Encode writes phase, turn and shooter from the same constants that
 * ReadPhase, ReadTurn and ReadShooter compare against, so both directions stay in step. Nothing is
 * kept between calls, and a word that fits neither choice throws std::invalid_argument.
 */
#include "common/MatchResumeCodec.h"

#include "common/FormUrlCodec.h"
#include "common/ProtocolWords.h"

#include <algorithm>

namespace bf {

namespace {

constexpr std::string_view PlacementWord = "PLACEMENT";
constexpr std::string_view ShootingWord = "SHOOTING";
constexpr std::string_view YouWord = "YOU";
constexpr std::string_view OpponentWord = "OPPONENT";
constexpr std::string_view MineWord = "MINE";
constexpr std::string_view TheirsWord = "THEIRS";

// A word of the resume lines, in any letter case like the booleans.
bool Is(std::string_view field, std::string_view word) {
    // The size test comes first because std::equal reads as many bytes of word as field has. Only
    // field is folded to upper case ('y' is 121, minus 32 gives 'Y'), so word must be given in
    // capitals.
    return field.size() == word.size() &&
           std::equal(field.begin(), field.end(), word.begin(),
                      [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; });
}

} // namespace

std::vector<std::string> MatchResumeCodec::Encode(const MatchResumeState& state) {
    std::vector<std::string> lines;
    // Negative times and missed turns are written as 0, since DecodeStart throws on them. A
    // shooting state on the player's turn with 12000 ms left and one missed turn ends in "SHOOTING
    // YOU 12000 1"; without missedTurns it stops after 12000, at six fields.
    lines.push_back(
        std::string(ProtocolWords::MatchResume) + " " + FormUrlCodec::Encode(state.opponentName) + " " +
        std::to_string(state.opponentAvatar) + " " + std::to_string(state.opponentPoints) + " " +
        std::string(state.phase == MatchResumeState::Phase::Placement ? PlacementWord : ShootingWord) + " " +
        std::string(state.myTurn ? YouWord : OpponentWord) + " " +
        std::to_string(std::max(0, state.millisecondsLeft)) +
        (state.missedTurns ? " " + std::to_string(std::max(0, *state.missedTurns)) : std::string()));
    if (state.fleet) {
        lines.push_back(std::string(ProtocolWords::ResumeFleet) + " " + FleetCodec::Encode(*state.fleet));
    }
    for (const auto& shot : state.shots) {
        lines.push_back(std::string(ProtocolWords::ResumeShot) + " " +
                        std::string(shot.mine ? MineWord : TheirsWord) + " " +
                        ShotResultCodec::Encode(shot.result));
    }
    lines.emplace_back(ProtocolWords::ResumeEnd);
    return lines;
}

bool MatchResumeCodec::IsResumeLine(std::string_view command) {
    return command == ProtocolWords::MatchResume || command == ProtocolWords::ResumeFleet ||
           command == ProtocolWords::ResumeShot || command == ProtocolWords::ResumeEnd;
}

std::string MatchResumeCodec::DecodeName(std::string_view field) {
    return FormUrlCodec::Decode(field);
}

MatchResumeState::Phase MatchResumeCodec::ReadPhase(std::string_view field) {
    if (Is(field, PlacementWord)) {
        return MatchResumeState::Phase::Placement;
    }
    if (Is(field, ShootingWord)) {
        return MatchResumeState::Phase::Shooting;
    }
    throw std::invalid_argument("MATCH_RESUME: unknown phase");
}

bool MatchResumeCodec::ReadTurn(std::string_view field) {
    if (Is(field, YouWord)) {
        return true;
    }
    if (Is(field, OpponentWord)) {
        return false;
    }
    throw std::invalid_argument("MATCH_RESUME: unknown turn");
}

// DecodeShot calls this before it appends the shot, so a bad word leaves the state's shots as they
// were.
bool MatchResumeCodec::ReadShooter(std::string_view field) {
    if (Is(field, MineWord)) {
        return true;
    }
    if (Is(field, TheirsWord)) {
        return false;
    }
    throw std::invalid_argument("RESUME_SHOT: unknown shooter");
}

} // namespace bf
