#pragma once

#include <string>

namespace bf {

// The notice of a lost game-server connection.
struct NetworkEventArgsDisconnect {
    // The reason text.
    std::string Message;

    bool operator==(const NetworkEventArgsDisconnect&) const = default;
};

} // namespace bf
