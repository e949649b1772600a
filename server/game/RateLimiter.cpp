/*
 * Tokens are refilled lazily from the time passed since the last refill, with no timer.
 */
#include "server/game/RateLimiter.h"

#include <algorithm>

namespace bfs {

bool RateLimiter::Allow(GameTime now) {
    if (!started_) {
        started_ = true;
        refilledAt_ = now;
    }
    if (interval_.count() > 0 && now > refilledAt_) {
        const auto earned = (now - refilledAt_) / interval_;
        if (earned > 0) {
            tokens_ = static_cast<int>(std::min<long long>(burst_, tokens_ + earned));
            // Advances by whole intervals so the remainder still counts: at 2000 ms, 5000 ms earns
            // 2 tokens and leaves 1000 ms towards the next.
            refilledAt_ += earned * interval_;
        }
    }
    if (tokens_ <= 0) {
        return false;
    }
    if (tokens_ == burst_) {
        // A full bucket starts counting its refill from this event.
        refilledAt_ = now;
    }
    --tokens_;
    return true;
}

} // namespace bfs
