#pragma once

#include "server/store/StoreRecords.h"
#include "server/store/StoreResult.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// One finished match to write with RecordMatches, and how that went.
struct MatchWrite {
    MatchRecord record;
    MatchPointsRule rule;
    // The match id once written (record.pointsBefore and pointsAfter then hold what was read and
    // written), else why not.
    StoreResult<MatchId> stored{StoreError::Unavailable};
};

// Whether a listing includes the bot accounts.
enum class BotAccounts { Include, Exclude };

// Everything the account service and the game server keep: accounts with their provider identities
// and friends, sessions, password-reset tokens, devices, bots and finished matches.
//
// Threads: every operation may be called from any thread, also from several at once; each call takes
// a connection from the implementation's small pool (waiting when all are busy) and blocks until the
// database has answered. That is fine for the account service's worker threads. A single event-loop
// thread (the game server) should call only where a wait of a few milliseconds is acceptable (AUTH,
// match start and end), or hand the call to a worker.
//
// Errors: no operation throws; failures come back as a StoreError (see StoreResult.h).
//
// Names and addresses are unique case-insensitively: the store compares them after folding ASCII
// letters to lower case; other characters are compared exactly as given (byte for byte).
class Store {
public:
    virtual ~Store() = default;

    // --- Accounts ---

    // Creates an account with StartingPoints, linked to new.identity when given.
    // EmailTaken, UsernameTaken or IdentityTaken when another account holds one of them.
    virtual StoreResult<Account> CreateAccount(const NewAccount& account, StoreTime now) = 0;
    virtual StoreResult<Account> FindAccount(AccountId id) = 0;
    virtual StoreResult<Account> FindAccountByEmail(std::string_view email) = 0;
    virtual StoreResult<Account> FindAccountByUsername(std::string_view username) = 0;
    // The account whose e-mail address or, failing that, whose user name is the given text.
    virtual StoreResult<Account> FindAccountByEmailOrUsername(std::string_view text) = 0;
    virtual StoreResult<Account> FindAccountByIdentity(const ProviderIdentity& identity) = 0;
    // Links a further provider identity to an existing account. IdentityTaken when already linked.
    virtual StoreStatus AddIdentity(AccountId id, const ProviderIdentity& identity) = 0;
    virtual StoreStatus SetPasswordHash(AccountId id, std::string_view passwordHash) = 0;
    virtual StoreStatus SetAvatar(AccountId id, int avatar) = 0;
    virtual StoreStatus SetActivated(AccountId id, bool activated) = 0;
    // Deletes the account with its identities, friend links (both ways), sessions, reset tokens.
    // Match records keep the id of a deleted player.
    virtual StoreStatus DeleteAccount(AccountId id) = 0;

    // --- Friends (one-way links: A's list holds B) ---

    // Adds friend to id's list; adding one already there succeeds. NotFound when either is missing;
    // Conflict for oneself.
    virtual StoreStatus AddFriend(AccountId id, AccountId friendId) = 0;
    // NotFound when friend was not on the list.
    virtual StoreStatus RemoveFriend(AccountId id, AccountId friendId) = 0;
    // id's friends, ordered by folded user name.
    virtual StoreResult<std::vector<Account>> Friends(AccountId id) = 0;

    // --- Listings ---

    // The top `limit` accounts by points; ties keep the older account (smaller id) first. Served
    // from an index on (points, id).
    virtual StoreResult<std::vector<Account>> Leaderboard(int limit, BotAccounts bots) = 0;
    // Accounts whose user name contains `text` (case-insensitively) or whose e-mail address is
    // `text`, ordered by folded user name, at most `limit`. `%`, `_` and `\` match themselves.
    virtual StoreResult<std::vector<Account>> SearchUsers(std::string_view text, int limit,
                                                          BotAccounts bots) = 0;

    // --- Sessions (stored by digest only) ---

    // Stores a new session. Conflict when the digest exists already.
    virtual StoreStatus CreateSession(const SessionRecord& session) = 0;
    // The session with this digest if it expires after `now`; NotFound otherwise.
    virtual StoreResult<SessionRecord> FindLiveSession(std::string_view digest, StoreTime now) = 0;
    // Moves a session's expiry (a sliding expiry). NotFound when the digest is unknown.
    virtual StoreStatus TouchSession(std::string_view digest, StoreTime newExpiry) = 0;
    // Ends one session; NotFound when it did not exist. Of several calls racing on one digest only
    // one succeeds, so a token sign-in that rotates the session retires the old one first and issues
    // the new one only when that succeeded (a replayed token then loses the race).
    virtual StoreStatus RetireSession(std::string_view digest) = 0;
    // Ends every session of the account except the one with keepDigest (after a password change).
    virtual StoreStatus RetireOtherSessions(AccountId id, std::string_view keepDigest) = 0;
    // Ends every session of the account.
    virtual StoreStatus RetireAllSessions(AccountId id) = 0;

    // --- Password-reset tokens (stored by digest only, one use each) ---

    virtual StoreStatus CreateResetToken(std::string_view digest, AccountId id, StoreTime expires) = 0;
    // The account of a live token without using it up (to show the form). NotFound otherwise.
    virtual StoreResult<AccountId> FindResetToken(std::string_view digest, StoreTime now) = 0;
    // Uses the token up and answers its account; only the first of several calls succeeds, and an
    // expired token is NotFound.
    virtual StoreResult<AccountId> ConsumeResetToken(std::string_view digest, StoreTime now) = 0;

    // Deletes sessions and reset tokens that expired at or before `now`; answers how many went.
    virtual StoreResult<int> PurgeExpired(StoreTime now) = 0;

    // --- Devices ---

    // Registers a device by its unique identifier: the first time issues a new id, later calls
    // keep the id and firstSeen and replace version, details and lastSeen. Answers the stored row.
    virtual StoreResult<DeviceRecord> RegisterDevice(std::string_view uniqueIdentifier,
                                                     std::string_view version, std::string_view details,
                                                     StoreTime now) = 0;
    virtual StoreResult<DeviceRecord> FindDevice(std::string_view uniqueIdentifier) = 0;
    // Deletes the devices last seen before `unseenSince`; answers how many went.
    virtual StoreResult<int> PurgeDevices(StoreTime unseenSince) = 0;

    // --- Bots ---

    // Makes sure at least `count` bot accounts exist (named "Bot 1", "Bot 2", ... or, where a person
    // holds that name, the next free one), activated, without password or e-mail address. Answers
    // the first `count` bots by id. Safe when several servers call it at once.
    virtual StoreResult<std::vector<Account>> EnsureBots(int count, StoreTime now) = 0;

    // --- Matches ---

    // In one transaction: reads both players' stored points (holding them against other writers),
    // asks the rule for the new ones, writes them and stores the match with its shots. Answers the
    // match id and sets record.pointsBefore and pointsAfter to the points read and written, so a
    // match that ends while another of the same player ends elsewhere is rated from the points that
    // one left. NotFound (and nothing changed) when a player's account no longer exists.
    virtual StoreResult<MatchId> RecordMatch(MatchRecord& record, const MatchPointsRule& rule) = 0;
    // Several matches as RecordMatch writes each, in the order given, in one transaction (one commit
    // for all of them); a match that rates a player of an earlier one in the batch starts from the
    // points that one left. When the batch cannot be written whole, each match is written on its
    // own, so that one that cannot be stored (a deleted account) fails alone.
    virtual void RecordMatches(std::span<MatchWrite> writes) = 0;
    // The same with a fixed change: each player's pointsAfter - pointsBefore is added to the stored
    // points (the record as given is stored, with its own before and after).
    StoreResult<MatchId> RecordMatch(const MatchRecord& record) {
        MatchRecord stored = record;
        const auto result = RecordMatch(stored, [&record](const std::array<int, 2>& points, int) {
            return std::array<int, 2>{points[0] + record.pointsAfter[0] - record.pointsBefore[0],
                                      points[1] + record.pointsAfter[1] - record.pointsBefore[1]};
        });
        return result;
    }
    virtual StoreResult<MatchRecord> FindMatch(MatchId id) = 0;
    // The account's last `limit` matches, the latest ended first (of two that ended in the same
    // second, the later stored first), each with its number of shots. Served from the player indexes.
    virtual StoreResult<std::vector<MatchSummary>> RecentMatches(AccountId id, int limit) = 0;
};

// Where the store lives: a SQLite file (the default) or a PostgreSQL connection string.
struct StoreSettings {
    // "sqlite" (file under dataFolder) or a PostgreSQL connection string ("postgresql://..." or
    // "host=... dbname=...").
    std::string location = "sqlite";
    std::string dataFolder;      // the SQLite file is dataFolder/brinefleet.sqlite3
    bool sqliteFullSync = false; // synchronous=FULL instead of NORMAL
    int connections = 4;         // pool size
};

// Opens (and migrates) the store the settings name.
StoreResult<std::unique_ptr<Store>> OpenStore(const StoreSettings& settings);

// The ASCII lower-case form under which names and addresses are compared.
std::string FoldKey(std::string_view text);

} // namespace bfs
