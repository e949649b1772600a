#include "net/NetworkEventArgsBase.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(NetworkEventArgsBase, CutsALineAtEverySpace) {
    struct Case {
        std::string line;
        std::string command;
        std::string argsString;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"PING", "PING", "PING", {}},
        {"SHOOTING_STARTS YOU_FIRST", "SHOOTING_STARTS", "YOU_FIRST", {"YOU_FIRST"}},
        {"A  B", "A", " B", {"", "B"}},
        {"", "", "", {}},
        {"A B ", "A", "B ", {"B", ""}},
        {"A ", "A", "", {""}},
        {" A", "", "A", {"A"}},
        {"SHOOT 3 7", "SHOOT", "3 7", {"3", "7"}},
        {"CHAT bob:hi+there%21", "CHAT", "bob:hi+there%21", {"bob:hi+there%21"}},
        {"A\tB C", "A\tB", "C", {"C"}}, // only U+0020 separates
    };
    for (const auto& c : cases) {
        const auto args = NetworkEventArgsBase::FromLine(c.line);
        EXPECT_EQ(args.Command, c.command) << '"' << c.line << '"';
        EXPECT_EQ(args.argsString, c.argsString) << '"' << c.line << '"';
        EXPECT_EQ(args.arguments, c.arguments) << '"' << c.line << '"';
    }
}

} // namespace
} // namespace bf
