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
        EXPECT_EQ(args.Command(), c.command) << '"' << c.line << '"';
        EXPECT_EQ(args.argsString(), c.argsString) << '"' << c.line << '"';
        EXPECT_EQ(args.arguments(), c.arguments) << '"' << c.line << '"';
    }
}

// The reader thread's record views its receive buffer and is reused for every line, and handlers
// copy it to other threads: the fields read must be those of the line viewed now, and a copy must
// keep its line after the buffer is overwritten.
TEST(NetworkEventArgsBase, AViewingRecordIsReusedAndItsCopiesOwnTheirLine) {
    std::string buffer = "SHIPS_PLACED 2 0 0 True 3 0 1 True";
    NetworkEventArgsBase record;
    record.View(buffer);
    EXPECT_EQ(record.arguments().size(), 8u);

    buffer = "SHOOT 4 5";
    record.View(buffer);
    const NetworkEventArgsBase copyBeforeCut = record;
    EXPECT_EQ(record.arguments(), (std::vector<std::string>{"4", "5"}));
    NetworkEventArgsBase moved = NetworkEventArgsBase(record);
    std::vector<NetworkEventArgsBase> queue;
    queue.push_back(record);
    queue.push_back(NetworkEventArgsBase::FromLine("PING"));
    queue.reserve(100); // moves the records

    buffer.assign(buffer.size(), 'x');
    record.View("PING");
    EXPECT_TRUE(record.arguments().empty());
    EXPECT_EQ(record.Command(), "PING");
    for (const NetworkEventArgsBase* kept :
         std::initializer_list<const NetworkEventArgsBase*>{&copyBeforeCut, &moved, &queue[0]}) {
        EXPECT_EQ(kept->Line(), "SHOOT 4 5");
        EXPECT_EQ(kept->Command(), "SHOOT");
        EXPECT_EQ(kept->arguments(), (std::vector<std::string>{"4", "5"}));
    }
    EXPECT_EQ(queue[1].Line(), "PING");
}

} // namespace
} // namespace bf
