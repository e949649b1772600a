#pragma once

#include "server/game/GameClock.h"

namespace bfs {

// A token bucket: up to `burst` events at once, refilled at one event per `interval`.
class RateLimiter {
public:
    RateLimiter(int burst, GameTime interval) : burst_(burst), interval_(interval), tokens_(burst) {}

    // Whether an event at `now` is allowed; an allowed event takes a token.
    bool Allow(GameTime now);

private:
    int burst_;
    GameTime interval_;
    int tokens_;
    GameTime refilledAt_{};
    bool started_ = false;
};

} // namespace bfs
