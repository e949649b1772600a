#pragma once

#include <string>
#include <vector>

namespace bf {

// What the session manager hands the lobby from the game server, on the main thread.
class LobbyEvents {
public:
    virtual ~LobbyEvents() = default;

    // "MATCH_FOUND": the opponent's fields as received (name still form-URL-encoded, avatar, points).
    virtual void onMatchFound(const std::vector<std::string>& arguments) = 0;
    // "UPGRADE_NEEDED": the store address, decoded.
    virtual void onUpgradeNeeded(const std::string& url) = 0;
    // "SESSION_EXPIRED".
    virtual void onSessionExpired() = 0;
};

} // namespace bf
