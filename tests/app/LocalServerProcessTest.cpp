#include "app/LocalServerProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace bf {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A server that ignores SIGTERM (an ignored signal stays ignored across exec), so a stop that waits
// for it waits the whole grace period.
std::unique_ptr<LocalServerProcess> StubbornServer() {
    const auto log =
        std::filesystem::temp_directory_path() / ("stubborn-" + std::to_string(::getpid()) + ".log");
    return std::make_unique<LocalServerProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "trap '' TERM; exec sleep 30"}, log);
}

bool Gone(int pid) {
    return ::kill(pid, 0) != 0;
}

TEST(LocalServerProcess, GoingAwayDoesNotWaitForTheServerWhichIsStillStoppedAndReaped) {
    auto server = StubbornServer();
    const int pid = server->Pid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(100ms); // the shell has set its trap and become sleep

    const auto start = Clock::now();
    server.reset();
    EXPECT_LT(Clock::now() - start, 500ms) << "the owner waited for the server to stop";

    // Killed after the grace period and reaped (a zombie would still answer kill 0).
    const auto deadline = Clock::now() + 10s;
    while (!Gone(pid) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(Gone(pid));
}

} // namespace
} // namespace bf
