#include "server/cluster/SeatLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace bfs {
namespace {

using namespace std::chrono_literals;

// What `to` delivers of `messages`, in the order handed over.
std::vector<std::string> DeliverAll(SeatLink& to, const std::vector<std::string>& messages) {
    std::vector<std::string> bodies;
    for (const auto& message : messages) {
        const auto delivered = to.Receive(message);
        EXPECT_TRUE(delivered) << message;
        bodies.insert(bodies.end(), delivered->begin(), delivered->end());
    }
    return bodies;
}

TEST(SeatLink, LinesArriveCompleteAndInOrderWhateverTheBusLosesDuplicatesOrReorders) {
    // A bus that drops a third of the messages in each direction and swaps neighbours.
    std::mt19937 random(7);
    SeatLink host({.resendAfter = 250ms});
    SeatLink relay({.resendAfter = 250ms});
    std::vector<std::string> sent;
    std::vector<std::string> got;
    GameTime now{0};
    const auto bus = [&](std::vector<std::string> messages) {
        std::erase_if(messages, [&](const std::string&) { return random() % 3 == 0; });
        for (std::size_t i = 1; i < messages.size(); i += 2) {
            std::swap(messages[i - 1], messages[i]);
        }
        return messages;
    };
    std::vector<std::string> wire;
    for (int i = 0; i < 200; ++i) {
        sent.push_back("SHOOT " + std::to_string(i % 10) + " " + std::to_string(i / 10 % 10));
        wire.push_back(host.Send(sent.back(), now));
        if (i % 7 == 0) {
            wire.push_back(wire.back()); // a duplicate
        }
    }
    for (int round = 0; round < 200 && !(host.Settled() && got.size() == sent.size()); ++round) {
        const auto delivered = DeliverAll(relay, bus(wire));
        got.insert(got.end(), delivered.begin(), delivered.end());
        now += 50ms;
        DeliverAll(host, bus(relay.Due(now))); // acknowledgements back
        wire = host.Due(now);
    }
    EXPECT_EQ(got, sent);
    EXPECT_TRUE(host.Settled());
}

TEST(SeatLink, ResendsOnlyAfterTheWaitAndStopsOnceAcknowledged) {
    SeatLink host({.resendAfter = 250ms});
    SeatLink relay;
    const auto first = host.Send("MATCH_FOUND Ann 3 1000", 0ms);
    EXPECT_TRUE(host.Due(200ms).empty()) << "not yet";
    const auto again = host.Due(250ms);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(*relay.Receive(again[0]), std::vector<std::string>{"MATCH_FOUND Ann 3 1000"});
    EXPECT_TRUE(relay.Receive(first)->empty()) << "the late original is a duplicate";
    const auto ack = relay.Due(300ms);
    ASSERT_EQ(ack.size(), 1u);
    ASSERT_TRUE(host.Receive(ack[0]));
    EXPECT_TRUE(host.Settled());
    EXPECT_TRUE(host.Due(10s).empty());
    EXPECT_TRUE(relay.Due(10s).empty()) << "one acknowledgement is enough";
}

TEST(SeatLink, MalformedMessagesAreRefusedAndAnUnansweringPeerBreaksTheLink) {
    SeatLink link({.resendAfter = 250ms, .maxUnacked = 3});
    for (const char* bad : {"", "x 1 A", "1", "1x 0 A", "-1 0 A"}) {
        EXPECT_FALSE(link.Receive(bad)) << bad;
    }
    EXPECT_EQ(*link.Receive("1 0 CHAT a b"), std::vector<std::string>{"CHAT a b"})
        << "spaces in the body kept";
    for (int i = 0; i < 4; ++i) {
        link.Send("RING", 0ms);
    }
    EXPECT_TRUE(link.Broken());
}

} // namespace
} // namespace bfs
