#pragma once

#include "common/FleetCodec.h"
#include "common/ShotResultCodec.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// The state of a match a player takes back after a lost connection, as the game server sends it
// after "AUTH": "MATCH_RESUME", then "RESUME_FLEET" once the player's fleet is fixed, one
// "RESUME_SHOT" per shot in the order they were fired, and "RESUME_END". Play goes on with the usual
// lines after that. A client that does not know these lines ignores all of them.
struct MatchResumeState {
    enum class Phase { Placement, Shooting };

    struct Shot {
        bool mine = false; // fired by this player (at the opponent's board)
        ShotResult result;
        friend bool operator==(const Shot&, const Shot&) = default;
    };

    std::string opponentName; // decoded
    int opponentAvatar = 0;
    int opponentPoints = 0;
    Phase phase = Phase::Placement;
    bool myTurn = false;                    // while shooting: this player is on turn
    int millisecondsLeft = 0;               // of the running clock: the placement time or the turn
    std::optional<FleetCodec::Ships> fleet; // the player's own fleet, once fixed
    std::vector<Shot> shots;
    // The player's turns that ran out in a row so far (the server shot for them); absent from an
    // older server, whose state does not say.
    std::optional<int> missedTurns;

    friend bool operator==(const MatchResumeState&, const MatchResumeState&) = default;
};

// Writes and reads the resume lines. Reading is done line by line into a state being built, as the
// lines arrive one at a time.
class MatchResumeCodec {
public:
    // The lines, each with its command word, in the order they are sent.
    static std::vector<std::string> Encode(const MatchResumeState& state);

    // Whether the command word is one of the resume lines.
    static bool IsResumeLine(std::string_view command);

    // Reads the fields of "MATCH_RESUME" (without the command word) into a new state. The seventh,
    // the missed turns, is optional (an older server leaves it out); fields after it are ignored,
    // so that a later server may add some. Throws std::invalid_argument.
    template <typename Fields> static MatchResumeState DecodeStart(const Fields& fields) {
        if (fields.size() < 6) {
            throw std::invalid_argument("MATCH_RESUME has 6 fields, not " + std::to_string(fields.size()));
        }
        MatchResumeState state;
        state.opponentName = DecodeName(fields[0]);
        state.opponentAvatar = ProtocolFields::ParseInt(fields[1]);
        state.opponentPoints = ProtocolFields::ParseInt(fields[2]);
        state.phase = ReadPhase(fields[3]);
        state.myTurn = ReadTurn(fields[4]);
        state.millisecondsLeft = ProtocolFields::ParseInt(fields[5]);
        if (state.millisecondsLeft < 0) {
            throw std::invalid_argument("MATCH_RESUME: negative time left");
        }
        if (fields.size() > 6) {
            state.missedTurns = ProtocolFields::ParseInt(fields[6]);
            if (*state.missedTurns < 0) {
                throw std::invalid_argument("MATCH_RESUME: negative missed turns");
            }
        }
        return state;
    }

    // Reads "RESUME_FLEET" (16 fields) into the state.
    template <typename Fields> static void DecodeFleet(const Fields& fields, MatchResumeState& state) {
        state.fleet = FleetCodec::Decode(fields);
    }

    // Reads "RESUME_SHOT MINE|THEIRS" and the eight shot fields into the state.
    template <typename Fields> static void DecodeShot(const Fields& fields, MatchResumeState& state) {
        if (fields.size() < 1 + ShotResultCodec::FieldCount) {
            throw std::invalid_argument("RESUME_SHOT has 9 fields, not " + std::to_string(fields.size()));
        }
        MatchResumeState::Shot shot;
        shot.mine = ReadShooter(fields[0]);
        std::vector<std::string_view> rest;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            rest.emplace_back(fields[i]);
        }
        shot.result = ShotResultCodec::Decode(rest);
        state.shots.push_back(shot);
    }

private:
    static std::string DecodeName(std::string_view field);
    static MatchResumeState::Phase ReadPhase(std::string_view field);
    static bool ReadTurn(std::string_view field);
    static bool ReadShooter(std::string_view field);
};

} // namespace bf
