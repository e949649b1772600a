#pragma once

#include <chrono>

namespace bfs {

// Game time in milliseconds since an arbitrary start; every rule of a match reads it from here.
using GameTime = std::chrono::milliseconds;

// The source of game time: the wall clock in the program, a clock stepped by hand in tests.
class GameClock {
public:
    virtual ~GameClock() = default;
    // The current game time.
    virtual GameTime Now() const = 0;
};

// Game time from the steady clock.
class SteadyGameClock : public GameClock {
public:
    GameTime Now() const override {
        return std::chrono::duration_cast<GameTime>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace bfs
