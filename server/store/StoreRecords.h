#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bfs {

// Times in the store have whole-second precision; callers pass "now" in, so tests step the clock.
using StoreTime = std::chrono::sys_seconds;

using AccountId = std::int64_t;
using MatchId = std::int64_t;
using DeviceId = std::int64_t;

// Points of a new account, so that every player has a rank from the start.
inline constexpr int StartingPoints = 1000;

// One player account (a person's or a bot's).
struct Account {
    AccountId id = 0;
    std::string email;        // as registered; empty for a provider account without an address
    std::string username;     // as registered
    std::string passwordHash; // libsodium's crypto_pwhash_str text; empty when only a provider signs in
    int points = StartingPoints;
    int avatar = 0;
    StoreTime created{};
    bool activated = false;
    bool bot = false;
};

// A social sign-in identity: the provider's name ("google", "apple", "facebook", "dev") and the
// subject the provider's token names.
struct ProviderIdentity {
    std::string provider;
    std::string subject;
};

// What a registration supplies; the store fills in the id, points, creation time and bot flag.
struct NewAccount {
    std::string email; // may be empty (a provider account); unique among non-empty addresses
    std::string username;
    std::string passwordHash;
    int avatar = 0;
    bool activated = false;
    // Linked in the same transaction, so a provider account never exists without its identity.
    std::optional<ProviderIdentity> identity;
};

// A sign-in session. Only the SHA-256 of the session string is stored (see TokenDigest), so a copy
// of the database holds no string that signs anyone in.
struct SessionRecord {
    std::string digest; // 64 lowercase hexadecimal digits
    AccountId account = 0;
    StoreTime created{};
    StoreTime expires{};
};

// A registered device, keyed by the identifier the device reports.
struct DeviceRecord {
    DeviceId id = 0;              // issued by the store on first registration, then kept
    std::string uniqueIdentifier; // the device's own identifier
    std::string version;          // the client version it last reported
    std::string details;          // the other reported fields, in a form the caller chooses
    StoreTime firstSeen{};
    StoreTime lastSeen{};
};

// One shot of a match, in the order it was fired.
struct MatchShot {
    int shooter = 0; // 0 or 1: index into MatchRecord::players
    int x = 0;
    int y = 0;
    bool hit = false;
    bool sunk = false;      // the shot sank a ship
    bool automatic = false; // fired by the server because the turn time ran out
    std::chrono::milliseconds sinceStart{0};
};

// A finished match and the points it moved. The store fills in both players' points before and
// after from what it held and wrote in the transaction that stores the record.
struct MatchRecord {
    MatchId id = 0; // set by the store
    std::array<AccountId, 2> players{};
    std::array<std::string, 2> fleets; // each player's fleet as the server held it, in line form
    std::vector<MatchShot> shots;
    std::string result;        // how it ended, e.g. "sunk", "give_up", "disconnect", "timeouts"
    std::optional<int> winner; // 0 or 1; absent for a match without a winner
    std::array<int, 2> pointsBefore{};
    std::array<int, 2> pointsAfter{};
    StoreTime started{};
    StoreTime ended{};
};

// How a finished match moves points, decided inside the transaction that writes them: from both
// players' points as the store holds them then (not as a caller read them earlier) and how many
// matches the same two accounts finished against each other in the day before this one ended.
// Answers both players' new points.
using MatchPointsRule =
    std::function<std::array<int, 2>(const std::array<int, 2>& stored, int earlierPairMatches)>;

} // namespace bfs
