#include "server/cluster/PairingDecider.h"

#include <gtest/gtest.h>

#include <functional>

namespace bfs {
namespace {

using namespace std::chrono_literals;
using Searcher = PairingDecider::Searcher;

PairingDecider Decider() {
    return PairingDecider({.queue = {}, .expiry = 1500ms, .assignedHold = 3000ms});
}

TEST(PairingDecider, PairsAcrossInstancesByTheQueuesWindowCountedFromEachSearchersOwnStart) {
    auto decider = Decider();
    // 250 points apart: too far at once, but one who has searched 3 s has a window of 250.
    decider.Offer({"a", 1, 1, 1000, 3000ms}, 10000ms);
    decider.Offer({"b", 7, 1, 1250, 200ms}, 10000ms);
    decider.Offer({"c", 9, 1, 1900, 200ms}, 10000ms);
    const auto assignments = decider.Decide(10000ms);
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].first.instance, "a") << "the one offered first is seat 0 and hosts";
    EXPECT_EQ(assignments[0].second.instance, "b");
    EXPECT_EQ(decider.Waiting(), 1u);
}

TEST(PairingDecider, AnAssignedSearchersRepeatedOfferIsIgnoredUntilOfferedAnewOrTheHoldPasses) {
    auto decider = Decider();
    decider.Offer({"a", 1, 5, 1000, 300ms}, 0ms);
    decider.Offer({"b", 2, 8, 1000, 300ms}, 0ms);
    ASSERT_EQ(decider.Decide(0ms).size(), 1u);
    // The offers go on being repeated until the instances hear of the match.
    decider.Offer({"a", 1, 5, 1000, 800ms}, 500ms);
    decider.Offer({"b", 2, 8, 1000, 800ms}, 500ms);
    decider.Offer({"c", 3, 1, 1000, 300ms}, 500ms);
    EXPECT_TRUE(decider.Decide(500ms).empty()) << "nobody is assigned twice";
    // The match fell through at b's side: a is offered anew and meets c.
    decider.Offer({"a", 1, 6, 1000, 1000ms}, 700ms);
    const auto again = decider.Decide(700ms);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].first.instance, "c");
    EXPECT_EQ(again[0].second.instance, "a");
    // b's old offer counts again once the hold has passed.
    decider.Offer({"b", 2, 8, 1000, 3300ms}, 3000ms);
    EXPECT_EQ(decider.Waiting(), 1u);
}

TEST(PairingDecider, WithdrawnExpiredAndForgottenSearchersAreNeverPaired) {
    struct Case {
        const char* what;
        std::function<void(PairingDecider&)> then;
        GameTime partnerAt; // when b is offered and the decider decides
    };
    const std::vector<Case> cases = {
        {"withdrawn", [](PairingDecider& d) { d.Withdraw("a", 1); }, 0ms},
        {"not repeated for 1.5 s", [](PairingDecider&) {}, 1600ms},
        {"its instance gone", [](PairingDecider& d) { d.Forget("a"); }, 0ms},
    };
    for (const auto& each : cases) {
        auto decider = Decider();
        decider.Offer({"a", 1, 1, 1000, 200ms}, 0ms);
        each.then(decider);
        decider.Offer({"b", 2, 1, 1000, 200ms}, each.partnerAt);
        EXPECT_TRUE(decider.Decide(each.partnerAt).empty()) << each.what;
    }
}

} // namespace
} // namespace bfs
