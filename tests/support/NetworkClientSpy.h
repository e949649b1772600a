#pragma once

#include "net/NetworkClient.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bf {

// Subscribes to both events of a client and keeps what they raise, so a test can wait for it. The
// records live as long as the longest of the spy and a raise still running on the reader thread, so
// the spy may go before the client.
class NetworkClientSpy {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration DefaultTimeout{5000};

    // onLine, when given, runs on the reader thread for each line before it is recorded.
    explicit NetworkClientSpy(NetworkClient& client,
                              std::function<void(const NetworkEventArgsBase&)> onLine = nullptr);
    ~NetworkClientSpy();

    NetworkClientSpy(const NetworkClientSpy&) = delete;
    NetworkClientSpy& operator=(const NetworkClientSpy&) = delete;

    // Waits until at least count lines have been received.
    bool WaitForLines(std::size_t count, Duration timeout = DefaultTimeout);
    // Waits until at least count disconnect notices have been raised.
    bool WaitForNotices(std::size_t count, Duration timeout = DefaultTimeout);
    // Waits until a notice with this message has been raised.
    bool WaitForNotice(const std::string& message, Duration timeout = DefaultTimeout);

    std::vector<NetworkEventArgsBase> Lines() const;
    // Each line put back together: Command, then a space and argsString unless it had no space.
    std::vector<std::string> LineTexts() const;
    std::vector<std::string> Notices() const;
    std::size_t LineCount() const;

private:
    struct State {
        std::function<void(const NetworkEventArgsBase&)> onLine;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<NetworkEventArgsBase> lines;
        std::vector<std::string> notices;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    Event<NetworkClient&, const NetworkEventArgsBase&>::Subscription lineSubscription_;
    Event<NetworkClient&, const NetworkEventArgsDisconnect&>::Subscription noticeSubscription_;
};

} // namespace bf
