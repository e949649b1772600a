#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// A signed-in player as the game server sees it.
struct PlayerAccount {
    std::int64_t id = 0;
    std::string email;
    std::string username;
    int avatar = 0;
    int points = 0;
    bool isBot = false;
};

// One shot of a finished match, in the order fired.
struct PlayedShot {
    int seat = 0;
    int x = 0;
    int y = 0;
    bool hit = false;
    bool sunk = false;
    bool automatic = false; // fired by the server because the turn ran out
    std::chrono::milliseconds sinceStart{0};
};

// One finished match, with both players' points before and after it.
struct PlayedMatch {
    std::array<std::int64_t, 2> playerIds{};
    std::array<int, 2> oldPoints{};
    std::array<int, 2> newPoints{};
    int winnerSeat = 0;
    std::string reason;                // "sunk", "give_up", "disconnect" or "timeouts"
    std::array<std::string, 2> fleets; // each in the layout of "SHIPS_PLACED"; empty when not fixed
    std::vector<PlayedShot> shots;
    std::chrono::sys_seconds started{};
    std::chrono::sys_seconds ended{};
};

// What the game server needs of the account store.
class PlayerStore {
public:
    virtual ~PlayerStore() = default;
    // The account that holds this session string, if the session is known and still valid.
    virtual std::optional<PlayerAccount> FindBySession(std::string_view session) = 0;
    // Writes both players' new points and the record of the match in one transaction; false when
    // nothing was written.
    virtual bool RecordMatch(const PlayedMatch& match) = 0;
};

} // namespace bfs
