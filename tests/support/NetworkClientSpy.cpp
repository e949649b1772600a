/*
 * Records the lines and disconnect notices a client raises, and lets a test thread block until
 * enough have come. Event handlers append under the state's mutex and then notify; the waits and
 * the getters take the same mutex, and the getters return copies.
 */
#include "support/NetworkClientSpy.h"

#include <algorithm>

namespace bf {

NetworkClientSpy::NetworkClientSpy(NetworkClient& client,
                                   std::function<void(const NetworkEventArgsBase&)> onLine) {
    state_->onLine = std::move(onLine);
    // The handler captures the shared state rather than the spy, so a raise that outlasts the spy
    // still has valid records to write to.
    lineSubscription_ = client.OnServerCommandReceived.Subscribe(
        [state = state_](NetworkClient&, const NetworkEventArgsBase& e) {
            // Runs without the mutex held, so the callback may call LineCount() or Lines() without
            // deadlocking; during the first line it still sees 0 lines.
            if (state->onLine) {
                state->onLine(e);
            }
            {
                std::lock_guard lock(state->mutex);
                state->lines.push_back(e);
            }
            state->changed.notify_all();
        });
    noticeSubscription_ =
        client.OnDisconnect.Subscribe([state = state_](NetworkClient&, const NetworkEventArgsDisconnect& e) {
            {
                std::lock_guard lock(state->mutex);
                state->notices.push_back(e.Message);
            }
            state->changed.notify_all();
        });
}

NetworkClientSpy::~NetworkClientSpy() {
    lineSubscription_.Disconnect();
    noticeSubscription_.Disconnect();
}

bool NetworkClientSpy::WaitForLines(std::size_t count, Duration timeout) {
    std::unique_lock lock(state_->mutex);
    // Counts run from construction and are never reset: with two lines already recorded, waiting
    // for 2 returns at once, and waiting for one more means passing 3.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->lines.size() >= count; });
}

bool NetworkClientSpy::WaitForNotices(std::size_t count, Duration timeout) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->notices.size() >= count; });
}

bool NetworkClientSpy::WaitForNotice(const std::string& message, Duration timeout) {
    std::unique_lock lock(state_->mutex);
    // Searches the whole history for an exact match, so a notice raised before the call also
    // satisfies it.
    return state_->changed.wait_for(lock, timeout, [&] {
        return std::find(state_->notices.begin(), state_->notices.end(), message) != state_->notices.end();
    });
}

std::vector<NetworkEventArgsBase> NetworkClientSpy::Lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

std::vector<std::string> NetworkClientSpy::LineTexts() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> texts;
    for (const auto& line : state_->lines) {
        texts.emplace_back(line.Line());
    }
    return texts;
}

std::vector<std::string> NetworkClientSpy::Notices() const {
    std::lock_guard lock(state_->mutex);
    return state_->notices;
}

std::size_t NetworkClientSpy::LineCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines.size();
}

} // namespace bf
