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
// Sent by a client that reconnected during a match, right after "AUTH": answered "NO_MATCH_HELD"
// when the server holds no seat for it (the seat is taken back by the AUTH itself).
inline constexpr std::string_view ResumeMatch = "RESUME_MATCH";
// Challenges between friends (common/ChallengeCodec): "CHALLENGE <name>" asks a friend for a match;
// the friend answers "ACCEPT_CHALLENGE <name>" or "DECLINE_CHALLENGE <name>".
inline constexpr std::string_view Challenge = "CHALLENGE";
inline constexpr std::string_view AcceptChallenge = "ACCEPT_CHALLENGE";
inline constexpr std::string_view DeclineChallenge = "DECLINE_CHALLENGE";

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
// The opponent's connection is gone and its seat is held for the given seconds; it is back.
inline constexpr std::string_view OpponentAway = "OPPONENT_AWAY";
inline constexpr std::string_view OpponentBack = "OPPONENT_BACK";
// The state of a held match, sent after "AUTH" to the player taking its seat back
// (common/MatchResumeCodec), and the answer to "RESUME_MATCH" when no seat is held.
inline constexpr std::string_view MatchResume = "MATCH_RESUME";
inline constexpr std::string_view ResumeFleet = "RESUME_FLEET";
inline constexpr std::string_view ResumeShot = "RESUME_SHOT";
inline constexpr std::string_view ResumeEnd = "RESUME_END";
inline constexpr std::string_view NoMatchHeld = "NO_MATCH_HELD";
// Challenges: to the friend, "CHALLENGED <name> <seconds>" and, when it is no longer open,
// "CHALLENGE_CLOSED <name>"; to the challenger, "CHALLENGE_SENT <name> <seconds>" and, unless a
// match starts, "CHALLENGE_REFUSED <name> <reason>".
inline constexpr std::string_view Challenged = "CHALLENGED";
inline constexpr std::string_view ChallengeClosed = "CHALLENGE_CLOSED";
inline constexpr std::string_view ChallengeSent = "CHALLENGE_SENT";
inline constexpr std::string_view ChallengeRefused = "CHALLENGE_REFUSED";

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
