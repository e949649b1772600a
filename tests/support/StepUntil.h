#pragma once

#include "platform/headless/HeadlessEngine.h"

#include <chrono>
#include <functional>

namespace bf::test {

// Runs frames until the condition holds or a wall-clock deadline passes; true when it held. For
// waits on work outside the frame loop (the network, server threads), which game time cannot bound.
inline bool StepUntil(HeadlessEngine& engine, const std::function<bool()>& condition,
                      double wallSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        engine.Step();
    }
    return true;
}

} // namespace bf::test
