/*
 * Takes the stop and reload signals synchronously and reports the program's state to systemd. One
 * signal set serves both halves: BlockSignals holds the signals back, and WaitForSignal collects
 * them with sigtimedwait. Blocking has to come before other threads start, because a thread with
 * these signals unblocked could receive one and its default action would end the process.
 */
#include "server/program/ServiceLife.h"

#include <systemd/sd-daemon.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace bfs {

namespace {

sigset_t HandledSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

// The interval is in microseconds: 30000000 makes a keep-alive due every 15 seconds.
ServiceLife::ServiceLife() : signals_(HandledSignals()) {
    std::uint64_t interval = 0;
    if (sd_watchdog_enabled(0, &interval) > 0 && interval > 0) {
        feedEvery_ = std::chrono::microseconds(interval / 2);
    }
}

void ServiceLife::BlockSignals() {
    const sigset_t signals = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void ServiceLife::Notify(std::string_view state) {
    // Without NOTIFY_SOCKET this does nothing and answers 0.
    sd_notify(0, std::string(state).c_str());
}

void ServiceLife::Ready() {
    Notify("READY=1\nSTATUS=serving");
}

void ServiceLife::Reloading() {
    Notify("RELOADING=1");
}

void ServiceLife::Stopping() {
    Notify("STOPPING=1\nSTATUS=letting matches finish");
}

int ServiceLife::WaitForSignal() {
    for (;;) {
        if (const auto received = WaitForSignal(std::chrono::hours(1))) {
            return *received;
        }
    }
}

std::optional<int> ServiceLife::WaitForSignal(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Measured against the fixed deadline in each round, so keep-alives and interrupted waits
        // don't stretch the limit.
        auto wait = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (wait.count() <= 0) {
            return std::nullopt;
        }
        if (feedEvery_ && *feedEvery_ < wait) {
            wait = *feedEvery_;
        }
        // Splits microseconds into seconds and nanoseconds: 2500000 becomes 2 and 500000000.
        const timespec timeout{static_cast<time_t>(wait.count() / 1000000),
                               static_cast<long>(wait.count() % 1000000 * 1000)};
        const int received = sigtimedwait(&signals_, nullptr, &timeout);
        if (received > 0) {
            return received;
        }
        // Reached after a timeout or an interrupted wait; the loop then goes on until the
        // deadline.
        if (feedEvery_) {
            Notify("WATCHDOG=1");
        }
    }
}

} // namespace bfs
