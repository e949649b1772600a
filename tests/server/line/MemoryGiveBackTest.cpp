#include "server/line/MemoryGiveBack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace bfs {
namespace {

using namespace std::chrono_literals;

bool TrimsReach(const MemoryGiveBack& memory, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (memory.Trims() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    return memory.Trims() == count;
}

// The trim comes once a load of at least the given size has been followed by a quiet look, and
// not while the load goes on or for a small one.
TEST(MemoryGiveBack, TrimsOnceALoadHasPassedAndNotDuringItOrForASmallOne) {
    MemoryGiveBack memory(100, {});
    for (int look = 0; look < 3; ++look) {
        for (int i = 0; i < 60; ++i) {
            memory.Count();
        }
        memory.Look(); // the load goes on: 60, 120, 180 events
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(memory.Trims(), 0u);
    memory.Look(); // quiet
    EXPECT_TRUE(TrimsReach(memory, 1));
    memory.Look();
    memory.Look(); // nothing new: no second trim
    for (int i = 0; i < 99; ++i) {
        memory.Count();
    }
    memory.Look();
    memory.Look(); // 99 events: too few
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(memory.Trims(), 1u);
    memory.Count();
    memory.Look();
    memory.Look(); // the hundredth, counted since the last trim
    EXPECT_TRUE(TrimsReach(memory, 2));
}

} // namespace
} // namespace bfs
