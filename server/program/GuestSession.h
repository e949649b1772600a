#pragma once

#include "server/config/ServerConfig.h"
#include "server/store/Store.h"

#include <string>

namespace bfs {

// The local guest of single-player play: one account named "Guest" in this server's store and a
// fresh session for it, handed to the client that started the server in a file only its owner may
// read (the client signs nobody in through the account service then). The file holds key = value
// lines: email, session, username, points, avatar and the four match timer settings.
class GuestSession {
public:
    static constexpr const char* Username = "Guest";
    static constexpr const char* Email = "guest@localhost";

    // Finds or makes the guest's account, starts a session and writes the file (mode 0600, under a
    // temporary name and renamed). Answers an error text, or empty on success.
    static std::string Write(Store& store, const ServerConfig& config, const std::string& path);
};

} // namespace bfs
