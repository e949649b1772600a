#include "platform/Event.h"

#include <gtest/gtest.h>

#include <string>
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

TEST(Event, RaiseCallsTheSubscribersOfItsStart) {
    Event<> event;
    std::vector<std::string> calls;
    Event<>::Subscription second;
    event.Subscribe([&] {
        calls.push_back("first");
        second.Disconnect();                               // removed during the raise: still called now
        event.Subscribe([&] { calls.push_back("late"); }); // added during the raise: not called now
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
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
