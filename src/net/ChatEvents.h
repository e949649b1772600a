#pragma once

#include <string>

namespace bf {

// What the session manager hands the chat panel from the game server, on the main thread.
class ChatEvents {
public:
    virtual ~ChatEvents() = default;

    // "CHAT": the opponent's message, decoded.
    virtual void onNewMessage(const std::string& message) = 0;
};

} // namespace bf
