#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bf::server {

// A signed-in player as the game server sees it.
struct PlayerAccount {
    std::int64_t id = 0;
    std::string email;
    std::string username;
    int avatar = 0;
    int points = 0;
    bool isBot = false;
};

// One finished match, with both players' points before and after it.
struct MatchRecord {
    std::int64_t playerIds[2] = {0, 0};
    int oldPoints[2] = {0, 0};
    int newPoints[2] = {0, 0};
    int winnerSeat = 0;
    std::string reason;    // "sunk", "gave_up", "left" or "timed_out"
    std::string fleets[2]; // each in the layout of "SHIPS_PLACED"; empty when not fixed
    std::string shots;     // "seat x y hit sunk auto" per shot, ";" between shots, in order
    std::int64_t startedAtUnix = 0;
    std::int64_t endedAtUnix = 0;
};

// What the game server needs of the account store.
class PlayerStore {
public:
    virtual ~PlayerStore() = default;
    // The account that holds this session string, if the session is known and still valid.
    virtual std::optional<PlayerAccount> FindBySession(std::string_view session) = 0;
    // Writes both players' new points and the record of the match in one transaction; false when
    // nothing was written.
    virtual bool RecordMatch(const MatchRecord& record) = 0;
};

} // namespace bf::server
