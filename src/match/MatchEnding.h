#pragma once

#include <string>
#include <string_view>

namespace bf {

// How a match ended, as the result screen tells the player.
enum class MatchEnding { Unknown, FleetSunk, GaveUp, Left, TimedOut };

// The ending named by the server's word on "GAME_RESULT"; Unknown for a missing or unknown word.
MatchEnding MatchEndingFromWord(std::string_view word);

// The result screen's sentence for the ending, from the side of the player who won or lost; empty
// for Unknown.
std::string MatchEndingText(bool youWin, MatchEnding ending);

// The change of points as the result screen shows it: "+17", "-16", "+0".
std::string PointsChangeText(int oldPoints, int newPoints);

} // namespace bf
