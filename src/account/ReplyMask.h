#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bf {

// Makes reply and failure texts safe to log: the value of every "session" key becomes a fixed
// placeholder that shows neither the value nor its length, and so does every other occurrence of
// such a value or of a secret the request sent, in every spelling a peer may echo it in: as it
// stands, JSON-escaped (either case of hex digits), percent-encoded or form-URL-encoded (see
// EchoReadings).
class ReplyMask {
public:
    // What stands in for a masked value; a masked "session" value becomes this as a JSON string.
    static constexpr std::string_view Placeholder = "***";

    // The masked form of a text. The text need not be JSON: any quoted "session" followed by a
    // colon, and any session= form field, has its value masked, whatever surrounds it (a stray
    // quote before it included).
    static std::string Mask(std::string_view text, const std::vector<std::string>& secrets = {});
};

} // namespace bf
