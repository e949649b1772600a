/*
 * Checks how a fleet is read from text fields, refused when a rule is broken, and drawn at random.
 * Texts go through Read, which splits them and hands the fields to Fleet::FromFields; an empty
 * optional means refusal. The random test closes the loop by reading generated fleets back in.
 */
#include "server/game/Fleet.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {
namespace {

// The returned views point into storage, so the caller must keep it alive and unchanged while it
// uses them. They are built after the loop because a growing vector moves its strings.
std::vector<std::string_view> Fields(const std::string& text, std::vector<std::string>& storage) {
    std::istringstream in(text);
    storage.clear();
    for (std::string field; in >> field;) {
        storage.push_back(field);
    }
    return {storage.begin(), storage.end()};
}

std::optional<Fleet> Read(const std::string& text) {
    std::vector<std::string> storage;
    const auto fields = Fields(text, storage);
    return Fleet::FromFields(fields);
}

TEST(FleetTest, ReadsALegalFleetInAnyOrderOfSizesAndListsItBySize) {
    const auto fleet = Read("5 9 0 false 2 0 0 TRUE 4 0 4 False 3 0 2 True");
    ASSERT_TRUE(fleet);
    EXPECT_EQ(fleet->Fields(), "2 0 0 True 3 0 2 True 4 0 4 False 5 9 0 False");
    EXPECT_EQ(fleet->SizeAt(1, 0), 2);
    // The size-5 ship is anchored at (9, 0) and runs down, so it covers rows 0 to 4 of column 9
    // and (9, 5) is open water.
    EXPECT_EQ(fleet->SizeAt(9, 4), 5);
    EXPECT_EQ(fleet->SizeAt(9, 5), 0);
    EXPECT_EQ(fleet->SizeAt(0, 7), 4);
}

TEST(FleetTest, RefusesWhatTheBoardRulesOrTheFleetRuleForbid) {
    const char* refused[] = {
        "2 0 0 True 2 0 2 True 4 0 4 False 5 9 0 False",   // two ships of size 2, none of size 3
        "2 0 0 True 3 0 2 True 4 0 4 False 6 9 0 False",   // a size the fleet has not
        "2 0 0 True 3 0 0 True 4 0 4 False 5 9 0 False",   // two ships share a cell
        "2 9 0 True 3 0 2 True 4 0 4 False 5 9 1 False",   // the size-2 ship leaves the board
        "2 0 0 True 3 0 2 True 4 0 4 False",               // a ship missing
        "2 0 0 True 3 0 2 True 4 0 4 False 5 9 0 False 1", // a field too many
        "2 0 0 yes 3 0 2 True 4 0 4 False 5 9 0 False",    // not a boolean
        "2 x 0 True 3 0 2 True 4 0 4 False 5 9 0 False",   // not an integer
        "2 0 0 True 3 0 2 True 4 0 4 False 5 9 2147483647 False",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(Read(text)) << text;
    }
}

TEST(FleetTest, RandomFleetsAreLegalAndVaried) {
    std::mt19937 random(7);
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const auto fleet = Fleet::Random(random);
        const auto again = Read(fleet.Fields());
        ASSERT_TRUE(again) << fleet.Fields();
        int cells = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Overlapping ships would share cells and bring the count below 2 + 3 + 4 + 5 =
                // 14.
                cells += fleet.SizeAt(x, y) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(cells, Fleet::CellCount);
        seen.insert(fleet.Fields());
    }
    EXPECT_GT(seen.size(), 490u);
}

} // namespace
} // namespace bfs
