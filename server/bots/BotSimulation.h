#pragma once

#include "server/bots/BotBrain.h"

#include <cstdint>
#include <optional>

namespace bfs {

// Plays shooters against random legal fleets off the network and counts the shots each needs to
// sink a whole fleet: a check of the bots' strength, beside a shooter that picks cells at random.
class BotSimulation {
public:
    // The average number of shots over `boards` random fleets; a level, or the random shooter
    // when none is given. The same seed gives the same boards.
    static double AverageShots(std::optional<BotLevel> level, int boards, std::uint32_t seed);

    // The shots one shooter needs against one random fleet.
    static int ShotsToSink(std::optional<BotLevel> level, std::uint32_t boardSeed, std::uint32_t shooterSeed);
};

} // namespace bfs
