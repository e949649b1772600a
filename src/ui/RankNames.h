#pragma once

#include "ui/RankPointsRange.h"

#include <string>
#include <string_view>

namespace bf {

// What the ranks are called where the game names them beside their icons, and how far a player
// is from the next one.
namespace RankNames {

// The name of rank 0 to 9 in the player's language, from the deck up to the flag; an empty name for
// any other index.
std::string_view Of(int rankIndex);

// The way to the next rank, as the lobby writes it under the bar: "60 points to Seaman" (at least
// 1 point), or "Highest rank" in the top rank.
std::string ProgressText(int points, const RankPointsRange& range);

} // namespace RankNames

} // namespace bf
