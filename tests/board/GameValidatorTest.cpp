/*
 * Checks the rules for a legal fleet and a legal shot on a board whose columns and rows run from 0
 * to 9. A table of small fleets is run through both forms of ValidateBoatPlacement, the span of
 * boats and the list of shared records, in each distinct order of the boats. A list with a null
 * record and a table of shots complete the checks.
 */
#include "common/GameValidator.h"
#include "support/BoatPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace bf {
namespace {

// One fleet with the verdict expected for it; the text names the case when an expectation fails.
struct PlacementCase {
    std::string what;
    std::vector<Boat> boats;
    bool valid;
};

// Copies each boat into a record of its own, so the list form sees the same values as the span
// form in the same order.
std::vector<std::shared_ptr<Boat>> Shared(const std::vector<Boat>& boats) {
    std::vector<std::shared_ptr<Boat>> list;
    for (const auto& boat : boats) {
        list.push_back(std::make_shared<Boat>(boat));
    }
    return list;
}

// Touching is allowed, sharing a cell is not. A ship ends at its start plus its size minus 1: size
// 5 at column 5 ends on 9 and fits, at column 6 it ends on 10 and does not. Starts outside the
// board are tried in both directions because the end test concerns just the axis the ship lies
// along. INT_MAX added to column 9 would overflow an int, so such a size must be refused without
// that sum.
const std::vector<PlacementCase> Placements = {
    {"empty fleet", {}, true},
    {"ships touching side by side", {{0, 0, 2, true}, {0, 1, 3, true}}, true},
    {"ships touching end to end", {{0, 0, 2, true}, {2, 0, 3, true}}, true},
    {"ships touching corner to corner", {{0, 0, 2, true}, {2, 1, 3, false}}, true},
    {"size 5 horizontal reaching column 9", {{5, 3, 5, true}}, true},
    {"size 5 horizontal past column 9", {{6, 3, 5, true}}, false},
    {"size 5 vertical reaching row 9", {{2, 5, 5, false}}, true},
    {"size 5 vertical past row 9", {{2, 6, 5, false}}, false},
    {"crossing ships share a cell", {{2, 4, 3, true}, {3, 2, 4, false}}, false},
    {"the same cell twice", {{4, 4, 2, true}, {4, 4, 2, false}}, false},
    {"X = -1 horizontal", {{-1, 0, 2, true}}, false},
    {"X = -1 vertical", {{-1, 0, 2, false}}, false},
    {"Y = -1 horizontal", {{0, -1, 2, true}}, false},
    {"Y = -1 vertical", {{0, -1, 2, false}}, false},
    {"Y = 10 horizontal", {{0, 10, 2, true}}, false},
    {"Y = 10 vertical", {{0, 10, 2, false}}, false},
    {"X = 10 vertical", {{10, 0, 2, false}}, false},
    {"corner cells", {{8, 9, 2, true}, {9, 0, 3, false}}, true},
    {"two ships of one size", {{0, 0, 3, true}, {0, 5, 3, true}}, true},
    {"a full legal fleet", {{0, 0, 2, true}, {0, 1, 3, true}, {9, 2, 4, false}, {1, 9, 5, true}}, true},
    {"another legal fleet", {{0, 0, 2, true}, {0, 1, 3, true}, {9, 2, 4, false}, {5, 5, 5, false}}, true},
    {"a full fleet, last ship over the first",
     {{0, 0, 2, true}, {0, 1, 3, true}, {9, 2, 4, false}, {1, 0, 5, false}},
     false},
    {"a size that would overflow the end test", {{9, 0, INT_MAX, true}}, false},
};

TEST(GameValidator, PlacementRulesHoldInEveryOrderAndInBothForms) {
    // Compares all four fields, so boats that differ at all are never treated as equal and no
    // order is skipped.
    const auto byFields = [](const Boat& a, const Boat& b) {
        return std::tie(a.X, a.Y, a.Size, a.IsHorizontal) < std::tie(b.X, b.Y, b.Size, b.IsHorizontal);
    };
    for (const auto& c : Placements) {
        std::vector<Boat> boats = c.boats;
        // next_permutation reaches each order only when it starts from the sorted one. Four
        // different ships give 24 orders, and the empty fleet still gets one pass because the loop
        // tests at its end.
        std::sort(boats.begin(), boats.end(), byFields);
        int orders = 0;
        do {
            EXPECT_EQ(GameValidator::ValidateBoatPlacement(std::span<const Boat>(boats)), c.valid)
                << c.what << " (order " << orders << ")";
            EXPECT_EQ(GameValidator::ValidateBoatPlacement(Shared(boats)), c.valid)
                << c.what << " (list form)";
            ++orders;
        } while (std::next_permutation(boats.begin(), boats.end(), byFields));
    }
}

TEST(GameValidator, AMissingRecordInTheListIsRefused) {
    // The one real ship is legal, so the refusal can come only from the null record.
    auto list = Shared({{0, 0, 2, true}});
    list.push_back(nullptr);
    EXPECT_FALSE(GameValidator::ValidateBoatPlacement(list));
}

TEST(GameValidator, AShotMustAimAtTheBoard) {
    struct ShotCase {
        int x;
        int y;
        bool valid;
    };
    // Each refused shot has one bad coordinate beside a good one, so neither check can hide a gap
    // in the other. The extreme int values must be refused as plainly as -1 and 10.
    for (const auto& [x, y, valid] : std::vector<ShotCase>{{0, 0, true},
                                                           {9, 9, true},
                                                           {9, 0, true},
                                                           {0, 9, true},
                                                           {10, 0, false},
                                                           {-1, 5, false},
                                                           {3, 10, false},
                                                           {3, -1, false},
                                                           {INT_MIN, 0, false},
                                                           {0, INT_MAX, false}}) {
        EXPECT_EQ(GameValidator::ValidateShot(x, y), valid) << x << ", " << y;
    }
}

} // namespace
} // namespace bf
