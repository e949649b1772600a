#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bf {
namespace {

TEST(Event, RaiseCallsHandlersInSubscriptionOrder) {
    Event<int> event;
    std::vector<std::string> calls;
    event.Subscribe([&](int v) { calls.push_back(std::string("a").append(std::to_string(v))); });
    event.Subscribe([&](int v) { calls.push_back(std::string("b").append(std::to_string(v))); });
    event.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
}

// Both ways of raising (Raise, and a Raiser kept from one raise to the next) must call the handlers
// subscribed when a raise starts, whatever the handlers change while it runs.
TEST(Event, RaiseCallsTheSubscribersOfItsStart) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "Raiser" : "Raise");
        Event<> event;
        Event<>::Raiser raiser(event);
        const auto raise = [&] { kept ? raiser.Raise() : event.Raise(); };
        std::vector<std::string> calls;
        Event<>::Subscription second;
        Event<>::Subscription first = event.Subscribe([&] {
            calls.push_back("first");
            second.Disconnect();                               // removed during the raise: still called now
            event.Subscribe([&] { calls.push_back("late"); }); // added during the raise: not called now
        });
        second = event.Subscribe([&] { calls.push_back("second"); });
        raise();
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

        calls.clear();
        first.Disconnect();
        raise();
        EXPECT_EQ(calls, (std::vector<std::string>{"late"}));

        calls.clear();
        event.Clear();
        raise();
        EXPECT_TRUE(calls.empty());
    }
}

TEST(Event, RaiserRaisedAgainFromAHandlerKeepsTheOuterList) {
    Event<int> event;
    Event<int>::Raiser raiser(event);
    std::vector<std::string> calls;
    event.Subscribe([&](int depth) {
        calls.push_back("outer" + std::to_string(depth));
        if (depth == 0) {
            event.Subscribe([&](int d) { calls.push_back("added" + std::to_string(d)); });
            raiser.Raise(1);
        }
    });
    event.Subscribe([&](int depth) { calls.push_back("last" + std::to_string(depth)); });
    raiser.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer0", "outer1", "last1", "added1", "last0"}));
}

// One thread raises through a Raiser while another subscribes and unsubscribes; run under
// ThreadSanitizer this shows the kept list is read safely. Every handler subscribed before the
// raising thread starts and never removed is called on every raise.
TEST(Event, RaiserOnOneThreadWhileAnotherSubscribes) {
    Event<> event;
    std::atomic<int> steady{0};
    event.Subscribe([&] { ++steady; });
    std::atomic<bool> stop{false};
    std::thread raising([&] {
        Event<>::Raiser raiser(event);
        for (int i = 0; i < 20000; ++i) {
            raiser.Raise();
        }
        stop = true;
    });
    std::atomic<int> churn{0};
    while (!stop) {
        auto subscription = event.Subscribe([&] { ++churn; });
        subscription.Disconnect();
    }
    raising.join();
    EXPECT_EQ(steady.load(), 20000);
}

TEST(Event, DisconnectIsHarmlessTwiceAndAfterTheEventIsGone) {
    Event<>::Subscription subscription;
    {
        Event<> event;
        subscription = event.Subscribe([] {});
        EXPECT_TRUE(event.HasSubscribers());
        subscription.Disconnect();
        subscription.Disconnect();
        EXPECT_FALSE(event.HasSubscribers());
        subscription = event.Subscribe([] {});
    }
    subscription.Disconnect();
}

} // namespace
} // namespace bf
