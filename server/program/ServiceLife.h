#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace bfs {

// The program's life as a system service: the signals it takes (SIGINT and SIGTERM stop it,
// SIGHUP reloads it), blocked in every thread and taken here on the main thread only, and what it
// tells the service manager through sd_notify when NOTIFY_SOCKET is set (readiness, reloading,
// stopping, and the watchdog's keep-alive at half the interval the manager asks for).
class ServiceLife {
public:
    ServiceLife();

    // Blocks the signals in the calling thread; threads started later inherit that.
    static void BlockSignals();

    // Tells the manager the services are ready.
    void Ready();
    // Tells the manager a reload begins, or that it has ended and the services are ready again.
    void Reloading();
    // Tells the manager the program is stopping.
    void Stopping();

    // Waits for SIGINT, SIGTERM or SIGHUP, keeping the watchdog fed meanwhile; answers the signal.
    int WaitForSignal();
    // The same for at most `limit`; nothing when no signal came.
    std::optional<int> WaitForSignal(std::chrono::milliseconds limit);

private:
    void Notify(std::string_view state);

    sigset_t signals_;
    // Half the watchdog interval; nothing without a watchdog.
    std::optional<std::chrono::microseconds> feedEvery_;
};

} // namespace bfs
