#pragma once

#include "platform/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bf {

class FrameClock;
class Log;

// The routines of one component, resumed once per frame in the order they were started.
// Stopping a routine that is running right now ends it at its next wait.
class RoutineRunner {
public:
    RoutineRunner(const FrameClock& clock, Log& log, std::function<std::string()> describeOwner);
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine at once up to its first wait, then keeps it until it ends.
    void Start(Routine<> routine);

    // Resumes every routine whose wait is over.
    void Tick();

    // Ends every routine.
    void StopAll();

    // How many routines are alive.
    int Count() const;

    const FrameClock& Clock() const { return clock_; }

private:
    struct Entry {
        detail::RoutineRoot root;
        std::coroutine_handle<> top;
        bool stopped = false;
        int running = 0;
    };

    void Resume(Entry& entry);
    void Report(Entry& entry);
    void Compact();

    const FrameClock& clock_;
    Log& log_;
    std::function<std::string()> describeOwner_;
    std::vector<std::unique_ptr<Entry>> entries_;
    int ticking_ = 0;
};

} // namespace bf
