#include "common/MatchResumeCodec.h"

#include "common/ProtocolWords.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bf {
namespace {

// Reads the lines back as a client does, one at a time.
MatchResumeState Decode(const std::vector<std::string>& lines) {
    MatchResumeState state;
    for (const auto& line : lines) {
        const auto fields = ProtocolFields::Split(line);
        const std::vector<std::string_view> rest(fields.begin() + 1, fields.end());
        if (fields[0] == ProtocolWords::MatchResume) {
            state = MatchResumeCodec::DecodeStart(rest);
        } else if (fields[0] == ProtocolWords::ResumeFleet) {
            MatchResumeCodec::DecodeFleet(rest, state);
        } else if (fields[0] == ProtocolWords::ResumeShot) {
            MatchResumeCodec::DecodeShot(rest, state);
        }
    }
    return state;
}

TEST(MatchResumeCodec, WritesAndReadsTheResumeLines) {
    MatchResumeState placing;
    placing.opponentName = "Bo: the Great";
    placing.opponentAvatar = 5;
    placing.opponentPoints = 1010;
    placing.millisecondsLeft = 41500;

    MatchResumeState shooting = placing;
    shooting.phase = MatchResumeState::Phase::Shooting;
    shooting.myTurn = true;
    shooting.millisecondsLeft = 0;
    shooting.missedTurns = 2;
    shooting.fleet = FleetCodec::Ships{Boat{0, 0, 2, true}, Boat{0, 1, 3, true}, Boat{9, 0, 4, false},
                                       Boat{0, 9, 5, true}};
    shooting.shots = {{true, {false, 9, 9, false, 0, 0, 0, false}},
                      {false, {true, 0, 0, false, 0, 0, 0, false}},
                      {true, {true, 1, 0, true, 2, 0, 0, true}}};

    struct Case {
        const MatchResumeState& state;
        std::vector<std::string> lines;
    } cases[] = {
        {placing, {"MATCH_RESUME Bo%3A+the+Great 5 1010 PLACEMENT OPPONENT 41500", "RESUME_END"}},
        {shooting,
         {"MATCH_RESUME Bo%3A+the+Great 5 1010 SHOOTING YOU 0 2",
          "RESUME_FLEET 2 0 0 True 3 0 1 True 4 9 0 False 5 0 9 True",
          "RESUME_SHOT MINE False 9 9 False 0 0 0 False", "RESUME_SHOT THEIRS True 0 0 False 0 0 0 False",
          "RESUME_SHOT MINE True 1 0 True 2 0 0 True", "RESUME_END"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchResumeCodec::Encode(c.state), c.lines);
        EXPECT_EQ(Decode(c.lines), c.state) << c.lines.front();
        for (const auto& line : c.lines) {
            EXPECT_TRUE(MatchResumeCodec::IsResumeLine(ProtocolFields::Cut(line).command)) << line;
        }
    }
    // Words in another case and fields a later server may add still read; an older server's six
    // fields (the placing case) leave the missed turns unsaid.
    const auto later = Decode({"MATCH_RESUME Bo%3A+the+Great 5 1010 shooting you 0 1 extra"});
    EXPECT_EQ(later.phase, MatchResumeState::Phase::Shooting);
    EXPECT_EQ(later.missedTurns, 1);
    EXPECT_FALSE(MatchResumeCodec::IsResumeLine("MATCH_FOUND"));
}

TEST(MatchResumeCodec, RefusesMalformedResumeLines) {
    const std::vector<std::string> bad[] = {
        {"MATCH_RESUME Bo 5 1010 PLACEMENT OPPONENT"},                 // five fields
        {"MATCH_RESUME Bo 5 1010 AIMING OPPONENT 10"},                 // no such phase
        {"MATCH_RESUME Bo 5 1010 SHOOTING ME 10"},                     // no such turn word
        {"MATCH_RESUME Bo 5 1010 SHOOTING YOU -1"},                    // time runs forward only
        {"MATCH_RESUME Bo five 1010 SHOOTING YOU 10"},                 // a word for a number
        {"MATCH_RESUME Bo 5 1010 SHOOTING YOU 10 -1"},                 // missed turns count up
        {"MATCH_RESUME Bo 5 1010 SHOOTING YOU 10 two"},                // a word for the missed turns
        {"RESUME_FLEET 2 0 0 True 3 0 1 True 4 9 0 False"},            // three ships
        {"RESUME_FLEET 2 0 0 True 3 0 1 True 4 9 0 False 6 0 9 True"}, // no ship of size 6
        {"RESUME_SHOT MINE True 1 0 True 2 0 0"},                      // seven shot fields
        {"RESUME_SHOT OURS True 1 0 True 2 0 0 True"},                 // no such shooter
    };
    for (const auto& lines : bad) {
        EXPECT_THROW(Decode(lines), std::invalid_argument) << lines.front();
    }
}

} // namespace
} // namespace bf
