#pragma once

#include <optional>
#include <string>

namespace bf {

// The outcome of one HTTP exchange, set once by the request runner and only read afterwards.
struct WebResponse {
    // The reply body as text; empty when no reply arrived (connection failure).
    std::string Text;
    // Absent after a status below 400; the transport's description after a connection failure; the
    // status code, one blank and the reason phrase after a status of 400 or more.
    std::optional<std::string> Error;
    // Text with every "session" value and every secret that was sent replaced by a placeholder:
    // the only form of the reply that may be written to a log line.
    std::string MaskedText;
};

} // namespace bf
