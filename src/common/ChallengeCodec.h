#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// The lines of a challenge between friends, as the client and the game server write and read them.
// Every line is a command word, the other player's form-URL-encoded user name, and for some a
// second field: "CHALLENGE <name>", "ACCEPT_CHALLENGE <name>", "DECLINE_CHALLENGE <name>",
// "CHALLENGED <name> <seconds>", "CHALLENGE_SENT <name> <seconds>", "CHALLENGE_CLOSED <name>" and
// "CHALLENGE_REFUSED <name> <reason>". Fields added at the end by a later peer are ignored.
class ChallengeCodec {
public:
    // Why a challenge did not lead to a match, as the challenger is told.
    enum class Reason {
        Declined,  // the friend said no
        TimedOut,  // the friend did not answer in time
        Busy,      // the friend is in a match or answering another challenge
        Offline,   // the friend is not signed in to the game server
        NotFriend, // the name is not on the challenger's friends list, or the friend's list lacks them
        Pending,   // the challenger has a challenge open already
        TooOften,  // over the rate limit
        Unknown,   // a word this side does not know (a later server's)
    };

    // The longest user name a challenge line carries, decoded, in bytes.
    static constexpr std::size_t MaxNameBytes = 64;

    // "COMMAND <encoded name>" and, when given, " <extra>".
    static std::string Encode(std::string_view command, std::string_view name,
                              std::optional<std::string_view> extra = std::nullopt);
    static std::string Refusal(std::string_view name, Reason reason);

    // The decoded name of a challenge line's fields (after the command word): present, 1 to
    // MaxNameBytes bytes of valid UTF-8 without control characters; otherwise std::invalid_argument.
    static std::string DecodeName(const std::vector<std::string_view>& fields);
    // The seconds field of "CHALLENGED" and "CHALLENGE_SENT": 1 to 600; otherwise invalid_argument.
    static int DecodeSeconds(const std::vector<std::string_view>& fields);
    // The reason field of "CHALLENGE_REFUSED", in any letter case; Unknown when it is absent or not
    // known here.
    static Reason DecodeReason(const std::vector<std::string_view>& fields);

    static std::string_view Word(Reason reason);
};

} // namespace bf
