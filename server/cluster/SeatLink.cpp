/*
 * Numbers, acknowledges and repeats messages so that bodies come out once and in order. Send
 * frames a body and keeps it in unacked_ until Receive sees an acknowledgement covering it.
 * Receive also parks early messages in ahead_ until the gap closes. The caller must publish what
 * Send and Due return, and call Due regularly for repeats and acknowledgements.
 */
#include "server/cluster/SeatLink.h"

#include <charconv>

namespace bfs {

namespace {

// Cuts a decimal number and the space after it off the front of `text`.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow and a missing number are both refused. Just one space is cut, so a body keeps its
    // own leading spaces.
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty()) {
        if (text.front() != ' ') {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
    return value;
}

} // namespace

std::string SeatLink::Frame(std::uint64_t seq, std::string_view body) {
    // Every frame carries received_, so any outgoing message settles the acknowledgement owed.
    ackOwed_ = false;
    std::string message = std::to_string(seq) + " " + std::to_string(received_);
    if (seq != 0) {
        message.append(" ").append(body);
    }
    return message;
}

std::string SeatLink::Send(std::string_view body, GameTime now) {
    // The timer starts only when nothing is outstanding; otherwise steady sending would keep
    // putting off the repeat of the oldest message.
    if (unacked_.empty()) {
        lastSent_ = now;
    }
    const auto seq = nextSeq_++;
    unacked_.push_back({seq, std::string(body)});
    return Frame(seq, body);
}

std::optional<std::vector<std::string>> SeatLink::Receive(std::string_view message) {
    const auto seq = TakeNumber(message);
    const auto ack = seq ? TakeNumber(message) : std::nullopt;
    if (!seq || !ack) {
        return std::nullopt;
    }
    // An acknowledgement covers everything up to its number: 5 clears 3, 4 and 5.
    while (!unacked_.empty() && unacked_.front().seq <= *ack) {
        unacked_.pop_front();
    }
    std::vector<std::string> bodies;
    if (*seq == 0) {
        return bodies;
    }
    // Duplicates are acknowledged too: the earlier acknowledgement may have been lost, and the
    // sender repeats until one arrives.
    ackOwed_ = true;
    if (*seq <= received_) {
        return bodies; // a message sent again that arrived before
    }
    if (*seq > received_ + 1) {
        // One before it was lost or is late: it waits (a sender never runs further ahead than its
        // own limit of unacknowledged messages).
        if (ahead_.size() <= options_.maxUnacked) {
            ahead_.emplace(*seq, std::string(message));
        }
        return bodies;
    }
    bodies.emplace_back(message);
    received_ = *seq;
    // With received_ at 4 and 6, 7 and 9 parked, message 5 releases 5, 6 and 7; 9 stays until 8
    // comes.
    for (auto next = ahead_.begin(); next != ahead_.end() && next->first <= received_ + 1;
         next = ahead_.erase(next)) {
        if (next->first == received_ + 1) {
            bodies.push_back(std::move(next->second));
            received_ = next->first;
        }
    }
    return bodies;
}

std::vector<std::string> SeatLink::Due(GameTime now) {
    std::vector<std::string> messages;
    if (!unacked_.empty() && now - lastSent_ >= options_.resendAfter) {
        lastSent_ = now;
        for (const auto& sent : unacked_) {
            messages.push_back(Frame(sent.seq, sent.body));
        }
    }
    // Any repeat framed above has already cleared this flag.
    if (ackOwed_) {
        messages.push_back(Frame(0, {}));
    }
    return messages;
}

} // namespace bfs
