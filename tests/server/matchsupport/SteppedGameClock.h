#pragma once

#include "server/game/GameClock.h"

#include <atomic>

namespace bfs::test {

// Game time that moves only when the test moves it; readable from the server's thread.
class SteppedGameClock : public GameClock {
public:
    GameTime Now() const override { return GameTime(now_.load()); }
    void Advance(GameTime by) { now_ += by.count(); }

private:
    std::atomic<GameTime::rep> now_{1000000};
};

} // namespace bfs::test
