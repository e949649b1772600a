// The service's rules that need no network: the back-off, version order.
#include "server/account/DeviceRegistry.h"
#include "server/account/SignInBackoff.h"

#include <gtest/gtest.h>

namespace bfs {
namespace {

TEST(SignInBackoffRules, FreeFailuresThenDoublingWaitsUpToTheCapThenForgotten) {
    // Three failures are free, the wait is capped at 8 s and failures older than 100 s are
    // dropped. Seven failures at one instant therefore give waits of 0, 0, 0, 1, 2, 4 and 8.
    SignInBackoff backoff({3, std::chrono::seconds(8), std::chrono::seconds(100)});
    // The test passes every time in itself, so it never sleeps and the results do not depend on
    // the real clock.
    const auto start = SignInBackoff::Clock::time_point{} + std::chrono::hours(1);
    const std::string key = "account:1";
    std::vector<long> waits;
    for (int failure = 1; failure <= 7; ++failure) {
        backoff.Failed(key, start);
        const auto wait = backoff.WaitFor(key, start);
        waits.push_back(wait ? wait->count() : 0);
    }
    EXPECT_EQ(waits, (std::vector<long>{0, 0, 0, 1, 2, 4, 8}));
    EXPECT_TRUE(backoff.WaitFor(key, start + std::chrono::seconds(7)));
    EXPECT_FALSE(backoff.WaitFor(key, start + std::chrono::seconds(8)));
    EXPECT_FALSE(backoff.WaitFor("account:2", start)) << "keys are counted apart";
    // This failure comes 200 s after the last one, past the 100 s limit, so it counts as a first,
    // free one.
    backoff.Failed(key, start + std::chrono::seconds(200));
    EXPECT_FALSE(backoff.WaitFor(key, start + std::chrono::seconds(200))) << "old failures forgotten";
    // Five failures in a row exceed the three free ones, so without Succeeded the key would have
    // to wait here.
    for (int failure = 0; failure < 5; ++failure) {
        backoff.Failed(key, start + std::chrono::seconds(300));
    }
    backoff.Succeeded(key);
    EXPECT_FALSE(backoff.WaitFor(key, start + std::chrono::seconds(300)));
}

TEST(DeviceRegistryRules, VersionsCompareAsDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 10 beats 9 where text order would say otherwise. A missing part
    // counts as 0, and a suffix such as "-beta" changes nothing.
    const std::vector<Case> cases = {
        {"1.9", "1.10", -1},    {"1.10", "1.9", 1}, {"2.0", "2", 0},        {"2.0.1", "2.0", 1},
        {"2.0-beta", "2.0", 0}, {"", "0.1", -1},    {"garbage", "1.0", -1}, {"10.0", "9.99.99", 1},
    };
    for (const auto& c : cases) {
        const int order = DeviceRegistry::CompareVersions(c.a, c.b);
        // Only the sign of the result is compared, so CompareVersions may return any magnitude.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    }
}

} // namespace
} // namespace bfs
