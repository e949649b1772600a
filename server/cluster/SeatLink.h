#pragma once

#include "server/game/GameClock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// Both directions of one relayed seat between two instances, complete and in order over a bus that
// may drop messages (core NATS delivers at most once: a NATS node's death loses a burst). Each
// message is "<seq> <ack> <body>": its number (0 for an acknowledgement alone), the last number
// received in order from the other side, and the body. Unacknowledged messages are sent again
// after `resendAfter`; duplicates and messages ahead of a gap wait or are dropped on arrival.
class SeatLink {
public:
    struct Options {
        GameTime resendAfter{250};
        // Past this many unacknowledged messages the other side is taken as gone.
        std::size_t maxUnacked = 8192;
    };

    SeatLink() = default;
    explicit SeatLink(Options options) : options_(options) {}

    // The message that carries `body`, to publish now.
    std::string Send(std::string_view body, GameTime now);
    // A received message: the bodies it makes deliverable, in order (none for a duplicate, one
    // ahead of a gap, or an acknowledgement); nothing when it is malformed.
    std::optional<std::vector<std::string>> Receive(std::string_view message);
    // What to publish at `now`: the unacknowledged messages when the oldest waited `resendAfter`,
    // and an acknowledgement alone when one is owed.
    std::vector<std::string> Due(GameTime now);

    // Everything sent was acknowledged.
    bool Settled() const { return unacked_.empty(); }
    // The other side stopped acknowledging for longer than the link can hold.
    bool Broken() const { return unacked_.size() > options_.maxUnacked; }

private:
    struct Sent {
        std::uint64_t seq;
        std::string body;
    };
    std::string Frame(std::uint64_t seq, std::string_view body);

    Options options_;
    std::uint64_t nextSeq_ = 1;
    std::deque<Sent> unacked_;
    GameTime lastSent_{};
    std::uint64_t received_ = 0; // the last number received in order
    std::map<std::uint64_t, std::string> ahead_;
    bool ackOwed_ = false;
};

} // namespace bfs
