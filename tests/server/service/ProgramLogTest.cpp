#include "server/service/ProgramLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bfs {
namespace {

// The account service, the game server and the program write to one log from their own threads.
TEST(ProgramLog, LinesWrittenFromSeveralThreadsAtOnceStayWhole) {
    std::ostringstream out;
    ProgramLog log(out);
    constexpr int Threads = 4;
    constexpr int Lines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([&log, t] {
            const std::string prefix = "service" + std::to_string(t) + ": ";
            for (int i = 0; i < Lines; ++i) {
                log.Write(prefix, "line " + std::to_string(i) + " of a request");
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    std::istringstream in(out.str());
    const std::regex whole("service[0-9]: line [0-9]+ of a request");
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
    EXPECT_EQ(count, Threads * Lines);
}

} // namespace
} // namespace bfs
