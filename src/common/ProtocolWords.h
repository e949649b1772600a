#pragma once

#include <string_view>

namespace bf {

// The command words of the game-server line protocol, as both the client and the server spell them.
// Each line starts with one of these, then its space-separated fields.
namespace ProtocolWords {

// Client to server.
inline constexpr std::string_view Auth = "AUTH";
inline constexpr std::string_view FindMatch = "FIND_MATCH";
inline constexpr std::string_view CancelMatchmaking = "CANCEL_MATCHMAKING";
inline constexpr std::string_view PlaceShips = "PLACE_SHIPS";
inline constexpr std::string_view Shoot = "SHOOT";
inline constexpr std::string_view GiveUp = "GIVE_UP";

// Server to client.
inline constexpr std::string_view Ping = "PING";
inline constexpr std::string_view MatchFound = "MATCH_FOUND";
inline constexpr std::string_view ShipsPlaced = "SHIPS_PLACED";
inline constexpr std::string_view ShootingStarts = "SHOOTING_STARTS";
inline constexpr std::string_view MyShotResult = "MY_SHOT_RESULT";
inline constexpr std::string_view OpponentShotResult = "OPPONENT_SHOT_RESULT";
inline constexpr std::string_view GameResult = "GAME_RESULT";
inline constexpr std::string_view UpgradeNeeded = "UPGRADE_NEEDED";
inline constexpr std::string_view SessionExpired = "SESSION_EXPIRED";

// Both ways: a chat line and the alert ring are relayed to the opponent.
inline constexpr std::string_view Chat = "CHAT";
inline constexpr std::string_view Ring = "RING";

// The argument of "SHOOTING_STARTS" that tells a player it shoots first.
inline constexpr std::string_view YouFirst = "YOU_FIRST";

// The optional sixth field of "GAME_RESULT": how the match ended. A client that reads only the
// first five fields is unaffected by it.
inline constexpr std::string_view EndFleetSunk = "sunk";
inline constexpr std::string_view EndGaveUp = "give_up";
inline constexpr std::string_view EndLeft = "disconnect";
inline constexpr std::string_view EndTimedOut = "timeouts";

// The platform words of the AUTH line.
inline constexpr std::string_view PlatformAndroid = "android";
inline constexpr std::string_view PlatformOther = "ios";

} // namespace ProtocolWords
} // namespace bf
