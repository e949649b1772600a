/*
 * Checks that the opener passes an address on and returns at once, by putting a shell script named
 * xdg-open first on PATH and reading back what it was given. The same test then expects a file:
 * address to be refused and logged.
 */
#include "platform/sdl/SdlUrlOpener.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bf {
namespace {

// An "xdg-open" first on PATH that writes its arguments to a file and then takes its time.
TEST(SdlUrlOpener, HandsTheAddressToTheDesktopsHandlerAsOneArgumentWithoutWaiting) {
    const auto directory =
        std::filesystem::path(testing::TempDir()) / ("sdl-url-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto script = directory / "xdg-open";
    // The script writes to a .tmp name and renames it, so the loop below never finds a
    // half-written .args file. The temporary stream closes at the end of the statement, before the
    // script can be run.
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n"
                             "sleep 0.8\n";
    ::chmod(script.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (directory.string() + ":" + oldPath).c_str(), 1);

    RecordingLog log;
    SdlUrlOpener opener(log);
    // A shell would split this at & and ; and run the $( ) part; a count of 1 shows that none did.
    const std::string url = "https://store.example/app?id=1&x=$(touch%20y);z";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(opener.Open(url));
    // Half of the script's 0.8 s sleep, so a call that waited cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400))
        << "waited for the handler";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(directory / "xdg-open.args") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream written(directory / "xdg-open.args");
    std::string count, argument;
    std::getline(written, count);
    std::getline(written, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);

    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains("Refused to open"));
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace bf
