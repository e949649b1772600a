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
    const std::regex whole("<6>service[0-9]: line [0-9]+ of a request");
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
    EXPECT_EQ(count, Threads * Lines);
}

// Each line starts with its syslog level, which journald reads; a raised threshold drops the lines
// below it from then on.
TEST(ProgramLog, LinesCarryTheirLevelAndTheThresholdDropsLesserOnes) {
    std::ostringstream out;
    ProgramLog log(out);
    log.Write(LogLevel::Debug, "p: ", "hidden at the default level");
    log.Write(LogLevel::Error, "p: ", "e");
    log.Write(LogLevel::Warning, "p: ", "w");
    log.Write("p: ", "i");
    log.SetLevel(*ProgramLog::ParseLevel("debug"));
    log.Write(LogLevel::Debug, "p: ", "d");
    log.SetLevel(*ProgramLog::ParseLevel("warning"));
    log.Write("p: ", "dropped");
    log.Write(LogLevel::Warning, "p: ", "w2");
    EXPECT_EQ(out.str(), "<3>p: e\n<4>p: w\n<6>p: i\n<7>p: d\n<4>p: w2\n");
    EXPECT_FALSE(ProgramLog::ParseLevel("verbose"));
}

} // namespace
} // namespace bfs
