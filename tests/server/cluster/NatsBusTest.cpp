#include "server/cluster/NatsBus.h"

#include "server/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;

TEST(NatsBus, ABurstArrivesWholeAndInOrderWithTheAddresssCredentialsAndWrongOnesAreRefused) {
    ChildProcess nats("nats-server", {"-a", "127.0.0.1", "-p", "-1", "--user", "fleet", "--pass", "s3cret"},
                      {});
    const auto port = nats.WaitFor("Listening for client connections on 127.0.0.1:([0-9]+)");
    ASSERT_FALSE(port.empty()) << nats.Output();
    std::mutex mutex;
    std::vector<std::string> logged;
    const auto log = [&](std::string_view line) {
        std::lock_guard lock(mutex);
        logged.emplace_back(line);
    };
    NatsBus bus({{"nats://fleet:s3cret@127.0.0.1:" + port}, "test", log});
    NatsBus stranger({{"nats://fleet:guess@127.0.0.1:" + port}, "stranger", log});
    std::vector<std::string> received;
    bus.Subscribe("bf.test.>", [&](std::string_view subject, std::string_view data) {
        std::lock_guard lock(mutex);
        received.push_back(std::string(subject) + " " + std::string(data));
    });
    // More than libnats' default pending limit of 65,536 messages, published at once.
    constexpr int Count = 100000;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(bus.Publish("bf.test.seat", std::to_string(i)));
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (received.size() >= Count || std::chrono::steady_clock::now() > deadline) {
                break;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(Count));
    int outOfPlace = 0;
    for (int i = 0; i < Count; ++i) {
        outOfPlace += received[static_cast<std::size_t>(i)] != "bf.test.seat " + std::to_string(i) ? 1 : 0;
    }
    EXPECT_EQ(outOfPlace, 0);
    EXPECT_TRUE(bus.Connected());
    EXPECT_FALSE(stranger.Connected()) << "a wrong password does not reach the bus";
}

} // namespace
} // namespace bfs
