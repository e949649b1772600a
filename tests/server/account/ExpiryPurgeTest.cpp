// The account service deletes expired sessions and reset tokens from its store by itself.
#include "ServiceFixture.h"

#include <algorithm>
#include <thread>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

// Seeds the store with rows on both sides of their expiry before the service starts, then watches
// the purge through two channels: the service's log and direct lookups in the store. Polling the
// log lets the test thread wait for work the service does by itself.
class ExpiryPurge : public ServiceFixture {
protected:
    // Waits up to 10 s for a log line that holds `text`.
    bool Logged(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each round searches the whole log again, so a line written before the call counts
            // too.
            const auto log = ServiceLog();
            if (std::any_of(log.begin(), log.end(),
                            [&](const std::string& line) { return line.find(text) != std::string::npos; })) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

TEST_F(ExpiryPurge, ExpiredRowsGoAtStartAndThenEveryIntervalWhileLiveOnesStay) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto mo = store->CreateAccount({"mo@example.com", "Mo", "", 0, false, std::nullopt}, now - 48h);
    ASSERT_TRUE(mo);
    ASSERT_TRUE(store->CreateSession({"expired", mo->id, now - 48h, now - 1h}));
    ASSERT_TRUE(store->CreateSession({"live", mo->id, now - 48h, now + 1h}));
    ASSERT_TRUE(store->CreateResetToken("expired token", mo->id, now - 1min));
    ASSERT_TRUE(store->CreateResetToken("live token", mo->id, now + 1h));
    // 181 and 179 days lie on either side of the 180-day limit, so just one device goes.
    ASSERT_TRUE(store->RegisterDevice("unseen for long", "1.0", "{}", now - 24h * 181));
    ASSERT_TRUE(store->RegisterDevice("seen lately", "1.0", "{}", now - 24h * 179));

    settings.purgeInterval = 20ms;
    StartService();
    // One expired session plus one expired token make the 2.
    EXPECT_TRUE(Logged("purged 2 expired sessions and reset tokens"));
    EXPECT_TRUE(Logged("purged 1 devices unseen for 180 days"));
    EXPECT_EQ(store->FindDevice("unseen for long").Error(), StoreError::NotFound);
    EXPECT_TRUE(store->FindDevice("seen lately"));
    // Added after the first purge was logged, so a count of 1 can only come from a later round.
    ASSERT_TRUE(store->CreateSession({"expired later", mo->id, now - 48h, now - 1h}));
    EXPECT_TRUE(Logged("purged 1 expired sessions and reset tokens")) << "the purge repeats";

    EXPECT_TRUE(store->FindLiveSession("live", now));
    EXPECT_TRUE(store->FindResetToken("live token", now));
    // The timer's thread ends with the service, not at its next round.
    settings.purgeInterval = 24h;
    service.reset();
    StartService();
    // No check follows: a stop that waited out the 24 h interval would show as a hang here.
    service.reset();
}

} // namespace
} // namespace bfs::test
