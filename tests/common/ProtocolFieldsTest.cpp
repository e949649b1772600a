#include "common/ProtocolFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace bf {
namespace {

TEST(ProtocolFields, CutsALineAtItsFirstSpaceAndSplitsTheRestAtEverySpace) {
    struct Case {
        std::string_view line;
        std::string_view command;
        std::optional<std::string_view> rest;
        std::vector<std::string_view> fields; // of the rest, when there is one
    };
    const Case cases[] = {
        {"PING", "PING", std::nullopt, {}},
        {"SHOOT 3 7", "SHOOT", "3 7", {"3", "7"}},
        {"MATCH_FOUND Bj%C3%B6rn+K 3 1250",
         "MATCH_FOUND",
         "Bj%C3%B6rn+K 3 1250",
         {"Bj%C3%B6rn+K", "3", "1250"}},
        // Two spaces, or a space at the end, stand for an empty field.
        {"SHOOT 3  7", "SHOOT", "3  7", {"3", "", "7"}},
        {"SHOOTING_STARTS ", "SHOOTING_STARTS", "", {""}},
        {"GIVE_UP x ", "GIVE_UP", "x ", {"x", ""}},
        {" FIND_MATCH", "", "FIND_MATCH", {"FIND_MATCH"}},
    };
    for (const auto& c : cases) {
        const auto cut = ProtocolFields::Cut(c.line);
        EXPECT_EQ(cut.command, c.command) << c.line;
        EXPECT_EQ(cut.rest, c.rest) << c.line;
        if (cut.rest) {
            EXPECT_EQ(ProtocolFields::Split(*cut.rest), c.fields) << c.line;
        }
    }
    // Split of a whole line gives the command word first, as the server reads its lines.
    EXPECT_EQ(ProtocolFields::Split("SHOOT 3 7"), (std::vector<std::string_view>{"SHOOT", "3", "7"}));
}

TEST(ProtocolFields, BooleansAreWrittenCapitalisedAndReadBack) {
    for (const bool value : {true, false}) {
        EXPECT_EQ(ProtocolFields::ParseBool(ProtocolFields::BoolWord(value)), value);
    }
    EXPECT_STREQ(ProtocolFields::BoolWord(true), "True");
    EXPECT_STREQ(ProtocolFields::BoolWord(false), "False");
}

} // namespace
} // namespace bf
