#include "common/ShotResultCodec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace bf {
namespace {

TEST(ShotResultCodec, ReadsAndWritesTheShotResultsOfTheProtocol) {
    struct Case {
        std::string_view fields;
        ShotResult shot;
    };
    const Case cases[] = {
        {"False 9 9 False 0 0 0 False", {false, 9, 9, false, 0, 0, 0, false}}, // a miss
        {"True 0 0 False 0 0 0 False", {true, 0, 0, false, 0, 0, 0, false}},   // a hit, nothing sunk
        {"True 1 0 True 2 0 0 True", {true, 1, 0, true, 2, 0, 0, true}},       // sinks a horizontal ship
        {"True 0 1 True 2 0 0 False", {true, 0, 1, true, 2, 0, 0, false}},     // sinks a vertical one
        {"True 9 6 True 5 9 5 False", {true, 9, 6, true, 5, 9, 5, false}},     // at the far edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShotResultCodec::Decode(ProtocolFields::Split(c.fields)), c.shot) << c.fields;
        EXPECT_EQ(ShotResultCodec::Encode(c.shot), c.fields);
    }
    // Fields after the eighth are left for a later server to add.
    EXPECT_EQ(ShotResultCodec::Decode(ProtocolFields::Split("True 1 0 True 2 0 0 True 7")), cases[2].shot);
}

TEST(ShotResultCodec, RefusesFewerThanEightOrMalformedFields) {
    const std::string_view bad[] = {
        "",
        "True 1 0 True 2 0 0",   // seven
        "1 1 0 True 2 0 0 True", // a number for a boolean
        "True 1 0 True two 0 0 True",
        "True 1 0 True 2 0 0 Yes",
        "True 1  0 True 2 0 0 True", // an empty field
    };
    for (const auto fields : bad) {
        EXPECT_THROW(ShotResultCodec::Decode(ProtocolFields::Split(fields)), std::invalid_argument)
            << '"' << fields << '"';
    }
}

} // namespace
} // namespace bf
