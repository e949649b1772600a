#pragma once

namespace bfs {

// The time limits of a match in whole seconds: every sign-in reply carries them to the client, and
// the game server holds the players to them. The program takes them from its configuration, whose
// defaults these are, so the account service and the game server cannot disagree on them.
struct MatchTimers {
    int maxSecondsPerShoot = 20;
    int maxSecondsForPlacement = 60;
    int secondsBeforeShootingTimerAppears = 10;
    int secondsBeforePlacementTimerAppears = 30;
};

} // namespace bfs
