#pragma once

#include "server/game/GameClock.h"
#include "server/game/MatchTimers.h"

namespace bfs {

// The time limits of a match, as the account service sends them to the client at sign-in, and what
// the server adds to them.
struct MatchSettings {
    MatchTimers timers;
    // The client opens the match screen, and starts its placement countdown, this long after
    // "MATCH_FOUND".
    GameTime matchFoundPause{3000};
    // Added to every limit for the time a line takes to travel.
    GameTime grace{1000};
    // Turns in a row that a player lets run out before losing the match.
    int timeoutsToLose = 3;
};

} // namespace bfs
