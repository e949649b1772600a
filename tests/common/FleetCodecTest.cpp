#include "common/FleetCodec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bf {
namespace {

std::vector<std::string_view> Fields(std::string_view text) {
    return ProtocolFields::Split(text);
}

TEST(FleetCodec, ReadsAndWritesTheFleetsOfTheProtocol) {
    struct Case {
        std::string_view fields;
        FleetCodec::Ships ships;
    };
    const Case cases[] = {
        // The fleet the server holds for the top rows, sizes in order.
        {"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
         {Boat(0, 0, 2, true), Boat(0, 1, 3, true), Boat(0, 2, 4, true), Boat(0, 3, 5, true)}},
        // A client's fleet, lying both ways and reaching the far edges.
        {"2 0 0 True 3 9 0 False 4 2 5 True 5 4 9 True",
         {Boat(0, 0, 2, true), Boat(9, 0, 3, false), Boat(2, 5, 4, true), Boat(4, 9, 5, true)}},
        // The codec keeps the order it is given; whether it makes a legal fleet is not its rule.
        {"5 3 0 False 4 2 0 False 3 1 0 False 2 0 0 False",
         {Boat(3, 0, 5, false), Boat(2, 0, 4, false), Boat(1, 0, 3, false), Boat(0, 0, 2, false)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FleetCodec::Decode(Fields(c.fields)), c.ships) << c.fields;
        EXPECT_EQ(FleetCodec::Encode(c.ships), c.fields);
    }
    // Received fields may differ in letter case, sign and white space around them.
    const std::vector<std::string> loose = {"+2", " 0", "0 ", "true", "3", "0", "1", "TRUE",
                                            "4",  "0",  "2",  "tRuE", "5", "0", "3", " True "};
    EXPECT_EQ(FleetCodec::Decode(loose), cases[0].ships);
}

TEST(FleetCodec, RefusesAnythingButSixteenWellFormedFields) {
    const std::string_view bad[] = {
        "",
        "2 0 0 True 3 0 1 True 4 0 2 True",              // three ships
        "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3",        // the last ship cut short
        "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True 6", // a field too many
        "2 0 0 True 3 0 1 True 4 0 2 True 5 0 x True",
        "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 yes",
        "1 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True", // no ship of size 1
        "2 0 0 True 3 0 1 True 4 0 2 True 6 0 3 True", // nor of size 6
        "2 0 0 True 3 0 1 True 4 0 2  True 5 0 3 True",
    };
    for (const auto fields : bad) {
        EXPECT_THROW(FleetCodec::Decode(Fields(fields)), std::invalid_argument) << '"' << fields << '"';
    }
}

} // namespace
} // namespace bf
