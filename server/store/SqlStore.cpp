#include "server/store/SqlStore.h"

#include "common/AccountIdentity.h"
#include "server/store/SqlSchema.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace bfs {

namespace {

// Thrown inside a store operation to end it with an error (and roll back its transaction).
struct Failure {
    StoreError error;
    std::string detail;
};

// ---- Statements. Accounts are always read through the alias "a" with these columns, in this order.

#define BF_ACCOUNT_COLUMNS                                                                                   \
    "a.id, a.email, a.username, a.password_hash, a.points, a.avatar, a.created, a.activated, a.bot"

const SqlStatement InsertAccount{
    "insert_account",
    "INSERT INTO accounts (email, email_key, username, username_key, password_hash, points, avatar, created, "
    "activated, bot) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id"};
const SqlStatement SelectAccountById{"select_account_by_id",
                                     "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE a.id = $1"};
const SqlStatement SelectAccountByEmail{"select_account_by_email", "SELECT " BF_ACCOUNT_COLUMNS
                                                                   " FROM accounts a WHERE a.email_key = $1"};
const SqlStatement SelectAccountByUsername{
    "select_account_by_username", "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE a.username_key = $1"};
const SqlStatement SelectAccountByIdentity{"select_account_by_identity",
                                           "SELECT " BF_ACCOUNT_COLUMNS
                                           " FROM identities i JOIN accounts a ON a.id = i.account_id "
                                           "WHERE i.provider = $1 AND i.subject = $2"};
const SqlStatement InsertIdentity{
    "insert_identity", "INSERT INTO identities (provider, subject, account_id) VALUES ($1, $2, $3)"};
const SqlStatement UpdatePasswordHash{"update_password_hash",
                                      "UPDATE accounts SET password_hash = $2 WHERE id = $1 RETURNING id"};
const SqlStatement UpdateAvatar{"update_avatar",
                                "UPDATE accounts SET avatar = $2 WHERE id = $1 RETURNING id"};
const SqlStatement UpdateActivated{"update_activated",
                                   "UPDATE accounts SET activated = $2 WHERE id = $1 RETURNING id"};
const SqlStatement DeleteAccountRow{"delete_account", "DELETE FROM accounts WHERE id = $1 RETURNING id"};

const SqlStatement InsertFriend{
    "insert_friend", "INSERT INTO friends (account_id, friend_id) VALUES ($1, $2) ON CONFLICT DO NOTHING"};
const SqlStatement DeleteFriend{
    "delete_friend", "DELETE FROM friends WHERE account_id = $1 AND friend_id = $2 RETURNING account_id"};
const SqlStatement SelectFriends{"select_friends", "SELECT " BF_ACCOUNT_COLUMNS
                                                   " FROM friends f JOIN accounts a ON a.id = f.friend_id "
                                                   "WHERE f.account_id = $1 ORDER BY a.username_key, a.id"};

const SqlStatement SelectLeaderboard{"select_leaderboard",
                                     "SELECT " BF_ACCOUNT_COLUMNS
                                     " FROM accounts a ORDER BY a.points DESC, a.id LIMIT $1"};
const SqlStatement SelectLeaderboardPeople{
    "select_leaderboard_people",
    "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE a.bot = 0 ORDER BY a.points DESC, a.id LIMIT $1"};
const SqlStatement SelectSearch{
    "select_search",
    "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE (a.username_key LIKE $1 ESCAPE '\\' "
    "OR a.email_key = $2) AND a.bot <= $3 ORDER BY a.username_key, a.id LIMIT $4"};

const SqlStatement InsertSession{
    "insert_session", "INSERT INTO sessions (digest, account_id, created, expires) VALUES ($1, $2, $3, $4)"};
const SqlStatement SelectLiveSession{
    "select_live_session",
    "SELECT digest, account_id, created, expires FROM sessions WHERE digest = $1 AND expires > $2"};
const SqlStatement UpdateSessionExpiry{"update_session_expiry",
                                       "UPDATE sessions SET expires = $2 WHERE digest = $1 RETURNING digest"};
const SqlStatement DeleteSession{"delete_session", "DELETE FROM sessions WHERE digest = $1 RETURNING digest"};
const SqlStatement DeleteOtherSessions{"delete_other_sessions",
                                       "DELETE FROM sessions WHERE account_id = $1 AND digest <> $2"};
const SqlStatement DeleteAllSessions{"delete_all_sessions", "DELETE FROM sessions WHERE account_id = $1"};
const SqlStatement DeleteExpiredSessions{"delete_expired_sessions",
                                         "DELETE FROM sessions WHERE expires <= $1 RETURNING digest"};

const SqlStatement InsertResetToken{
    "insert_reset_token", "INSERT INTO reset_tokens (digest, account_id, expires) VALUES ($1, $2, $3)"};
const SqlStatement SelectResetToken{"select_reset_token",
                                    "SELECT account_id FROM reset_tokens WHERE digest = $1 AND expires > $2"};
const SqlStatement ConsumeResetTokenRow{
    "consume_reset_token",
    "DELETE FROM reset_tokens WHERE digest = $1 AND expires > $2 RETURNING account_id"};
const SqlStatement DeleteExpiredResetTokens{"delete_expired_reset_tokens",
                                            "DELETE FROM reset_tokens WHERE expires <= $1 RETURNING digest"};

#define BF_DEVICE_COLUMNS "id, unique_identifier, version, details, first_seen, last_seen"
const SqlStatement UpsertDevice{
    "upsert_device",
    "INSERT INTO devices (unique_identifier, version, details, first_seen, last_seen) VALUES ($1, $2, $3, "
    "$4, $4) "
    "ON CONFLICT (unique_identifier) DO UPDATE SET version = excluded.version, details = excluded.details, "
    "last_seen = excluded.last_seen RETURNING " BF_DEVICE_COLUMNS};
const SqlStatement DeleteUnseenDevices{"delete_unseen_devices",
                                       "DELETE FROM devices WHERE last_seen < $1 RETURNING id"};
const SqlStatement SelectDevice{"select_device",
                                "SELECT " BF_DEVICE_COLUMNS " FROM devices WHERE unique_identifier = $1"};

const SqlStatement SelectBots{"select_bots", "SELECT " BF_ACCOUNT_COLUMNS
                                             " FROM accounts a WHERE a.bot = 1 ORDER BY a.id LIMIT $1"};

#define BF_MATCH_COLUMNS                                                                                     \
    "id, player0, player1, fleet0, fleet1, result, winner, points_before0, points_before1, points_after0, "  \
    "points_after1, started, ended"
// Reads a player's points and holds the row until the transaction ends (PostgreSQL locks an updated
// row; SQLite's write lock is held from the start), so two matches of one player ending at once are
// rated one after the other.
const SqlStatement HoldPoints{"hold_points",
                              "UPDATE accounts SET points = points WHERE id = $1 RETURNING points"};
const SqlStatement SetPoints{"set_points", "UPDATE accounts SET points = $2 WHERE id = $1"};
const SqlStatement CountPairMatches{"count_pair_matches",
                                    "SELECT COUNT(*) FROM matches WHERE ended >= $3 AND "
                                    "((player0 = $1 AND player1 = $2) OR (player0 = $2 AND player1 = $1))"};
const SqlStatement InsertMatch{
    "insert_match", "INSERT INTO matches (player0, player1, fleet0, fleet1, result, winner, "
                    "points_before0, points_before1, points_after0, points_after1, started, ended) "
                    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id"};
const SqlStatement SelectMatch{"select_match", "SELECT " BF_MATCH_COLUMNS " FROM matches WHERE id = $1"};
const SqlStatement SelectRecentMatches{
    "select_recent_matches",
    "SELECT " BF_MATCH_COLUMNS ", (SELECT COUNT(*) FROM match_shots WHERE match_shots.match_id = matches.id) "
    "FROM matches WHERE player0 = $1 OR player1 = $1 ORDER BY ended DESC, id DESC LIMIT $2"};
const SqlStatement SelectShots{"select_shots",
                               "SELECT shooter, x, y, hit, sunk, automatic, since_start_ms FROM match_shots "
                               "WHERE match_id = $1 ORDER BY seq"};

const SqlStatement SelectSchemaVersion{"select_schema_version",
                                       "SELECT COALESCE(MAX(version), 0) FROM schema_version"};
const SqlStatement InsertSchemaVersion{"insert_schema_version",
                                       "INSERT INTO schema_version (version) VALUES ($1)"};

// ---- Values in and out.

SqlValue Text(std::string_view text) {
    return std::string(text);
}
SqlValue TextOrNull(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    return std::string(text);
}
SqlValue Int(std::int64_t value) {
    return value;
}
SqlValue Seconds(StoreTime time) {
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

std::int64_t CellInt(const std::optional<std::string>& cell) {
    std::int64_t value = 0;
    if (cell) {
        std::from_chars(cell->data(), cell->data() + cell->size(), value);
    }
    return value;
}
std::string CellText(const std::optional<std::string>& cell) {
    return cell.value_or(std::string());
}
StoreTime CellTime(const std::optional<std::string>& cell) {
    return StoreTime(std::chrono::seconds(CellInt(cell)));
}
// Booleans are stored as 0 and 1 in both databases.
bool CellBool(const std::optional<std::string>& cell) {
    return CellInt(cell) != 0;
}

Account AccountFromRow(const SqlRow& row) {
    Account account;
    account.id = CellInt(row[0]);
    account.email = CellText(row[1]);
    account.username = CellText(row[2]);
    account.passwordHash = CellText(row[3]);
    account.points = static_cast<int>(CellInt(row[4]));
    account.avatar = static_cast<int>(CellInt(row[5]));
    account.created = CellTime(row[6]);
    account.activated = CellBool(row[7]);
    account.bot = CellBool(row[8]);
    return account;
}

std::vector<Account> AccountsFromRows(const SqlRows& rows) {
    std::vector<Account> accounts;
    accounts.reserve(rows.size());
    for (const SqlRow& row : rows) {
        accounts.push_back(AccountFromRow(row));
    }
    return accounts;
}

DeviceRecord DeviceFromRow(const SqlRow& row) {
    DeviceRecord device;
    device.id = CellInt(row[0]);
    device.uniqueIdentifier = CellText(row[1]);
    device.version = CellText(row[2]);
    device.details = CellText(row[3]);
    device.firstSeen = CellTime(row[4]);
    device.lastSeen = CellTime(row[5]);
    return device;
}

// The one row a lookup expects, or NotFound.
const SqlRow& OnlyRow(const SqlRows& rows) {
    if (rows.empty()) {
        throw Failure{StoreError::NotFound, {}};
    }
    return rows.front();
}

// A LIKE pattern that finds `text` anywhere, with LIKE's own characters matching only themselves.
std::string ContainsPattern(std::string_view text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// A unique violation names the index or the columns it hit; the account indexes carry these names.
StoreError ErrorOf(const SqlError& error) {
    // Only the first line: PostgreSQL's further lines quote the values, which could hold any text.
    std::string_view message = error.what();
    message = message.substr(0, message.find('\n'));
    switch (error.GetKind()) {
    case SqlError::Kind::UniqueViolation:
        if (message.find("username_key") != std::string_view::npos) {
            return StoreError::UsernameTaken;
        }
        if (message.find("email_key") != std::string_view::npos) {
            return StoreError::EmailTaken;
        }
        if (message.find("identities") != std::string_view::npos) {
            return StoreError::IdentityTaken;
        }
        return StoreError::Conflict;
    case SqlError::Kind::ForeignKey:
        return StoreError::NotFound;
    case SqlError::Kind::Busy:
    case SqlError::Kind::Other:
        return StoreError::Unavailable;
    }
    return StoreError::Unavailable;
}

// The first line of a database message: PostgreSQL adds lines quoting the values involved.
std::string FirstLine(std::string_view message) {
    return std::string(message.substr(0, message.find('\n')));
}

// Text parameters must not hold NUL: PostgreSQL refuses them and SQLite would cut them short in places.
void CheckText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        throw Failure{StoreError::Conflict, "a text holds a NUL byte"};
    }
}

} // namespace

std::string FoldKey(std::string_view text) {
    return bf::AccountIdentity::Fold(text);
}

// ---- The pool.

// A connection taken from the pool for one operation, returned when it goes out of scope.
class SqlStore::Lease {
public:
    explicit Lease(SqlStore& store) : store_(store), connection_(store.Acquire()) {}
    ~Lease() { store_.Release(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& Connection() { return *connection_; }

private:
    SqlStore& store_;
    std::unique_ptr<SqlConnection> connection_;
};

SqlStore::SqlStore(Dialect dialect, Connector connect, int connections)
    : dialect_(std::move(dialect)), connect_(std::move(connect)),
      poolSize_(connections < 1 ? 1 : connections) {}

SqlStore::~SqlStore() = default;

std::unique_ptr<SqlConnection> SqlStore::Acquire() {
    std::unique_lock lock(poolMutex_);
    poolReturned_.wait(lock, [&] { return !idle_.empty() || opened_ < poolSize_; });
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    ++opened_;
    lock.unlock();
    try {
        return connect_();
    } catch (...) {
        lock.lock();
        --opened_;
        poolReturned_.notify_one();
        throw;
    }
}

void SqlStore::Release(std::unique_ptr<SqlConnection> connection) {
    {
        std::lock_guard lock(poolMutex_);
        if (connection && !connection->Broken()) {
            idle_.push_back(std::move(connection));
        } else {
            --opened_;
        }
    }
    poolReturned_.notify_one();
}

template <typename T, typename Work> StoreResult<T> SqlStore::WithConnection(Work&& work) {
    try {
        Lease lease(*this);
        return StoreResult<T>(work(lease.Connection()));
    } catch (const Failure& failure) {
        return StoreResult<T>(failure.error, failure.detail);
    } catch (const SqlError& error) {
        return StoreResult<T>(ErrorOf(error), dialect_.name + ": " + FirstLine(error.what()));
    } catch (const std::exception& error) {
        return StoreResult<T>(StoreError::Unavailable, dialect_.name + ": " + FirstLine(error.what()));
    }
}

template <typename T, typename Work> StoreResult<T> SqlStore::InTransaction(Work&& work) {
    return WithConnection<T>([&](SqlConnection& connection) {
        connection.Begin();
        try {
            T value = work(connection);
            connection.Commit();
            return value;
        } catch (...) {
            connection.Rollback();
            throw;
        }
    });
}

StoreStatus SqlStore::Start() {
    return WithConnection<Done>([&](SqlConnection& connection) {
        Migrate(connection);
        return Done{};
    });
}

void SqlStore::Migrate(SqlConnection& connection) {
    connection.Begin();
    try {
        connection.LockForMigration();
        connection.RunScript(SqlSchema::VersionTable);
        int current = static_cast<int>(CellInt(OnlyRow(connection.Run(SelectSchemaVersion, {}))[0]));
        const auto& migrations = SqlSchema::Migrations();
        for (int version = current + 1; version <= static_cast<int>(migrations.size()); ++version) {
            connection.RunScript(SqlSchema::ForDialect(migrations[version - 1], dialect_.autoIdColumn));
            connection.Run(InsertSchemaVersion, {Int(version)});
        }
        connection.Commit();
    } catch (...) {
        connection.Rollback();
        throw;
    }
}

StoreResult<int> SqlStore::SchemaVersion() {
    return WithConnection<int>([&](SqlConnection& connection) {
        return static_cast<int>(CellInt(OnlyRow(connection.Run(SelectSchemaVersion, {}))[0]));
    });
}

// ---- Accounts.

namespace {

AccountId InsertAccountRow(SqlConnection& connection, const NewAccount& account, bool bot, StoreTime now) {
    CheckText(account.email);
    CheckText(account.username);
    CheckText(account.passwordHash);
    const SqlRows rows = connection.Run(
        InsertAccount, {TextOrNull(account.email), TextOrNull(FoldKey(account.email)), Text(account.username),
                        Text(FoldKey(account.username)), Text(account.passwordHash), Int(StartingPoints),
                        Int(account.avatar), Seconds(now), Int(account.activated ? 1 : 0), Int(bot ? 1 : 0)});
    return CellInt(OnlyRow(rows)[0]);
}

Account ReadAccount(SqlConnection& connection, const SqlStatement& statement,
                    std::vector<SqlValue> parameters) {
    return AccountFromRow(OnlyRow(connection.Run(statement, parameters)));
}

} // namespace

StoreResult<Account> SqlStore::CreateAccount(const NewAccount& account, StoreTime now) {
    return InTransaction<Account>([&](SqlConnection& connection) {
        const AccountId id = InsertAccountRow(connection, account, false, now);
        if (account.identity) {
            CheckText(account.identity->provider);
            CheckText(account.identity->subject);
            connection.Run(InsertIdentity,
                           {Text(account.identity->provider), Text(account.identity->subject), Int(id)});
        }
        return ReadAccount(connection, SelectAccountById, {Int(id)});
    });
}

StoreResult<Account> SqlStore::FindAccount(AccountId id) {
    return WithConnection<Account>(
        [&](SqlConnection& connection) { return ReadAccount(connection, SelectAccountById, {Int(id)}); });
}

StoreResult<Account> SqlStore::FindAccountByEmail(std::string_view email) {
    return WithConnection<Account>([&](SqlConnection& connection) {
        CheckText(email);
        return ReadAccount(connection, SelectAccountByEmail, {Text(FoldKey(email))});
    });
}

StoreResult<Account> SqlStore::FindAccountByUsername(std::string_view username) {
    return WithConnection<Account>([&](SqlConnection& connection) {
        CheckText(username);
        return ReadAccount(connection, SelectAccountByUsername, {Text(FoldKey(username))});
    });
}

StoreResult<Account> SqlStore::FindAccountByEmailOrUsername(std::string_view text) {
    StoreResult<Account> byEmail = FindAccountByEmail(text);
    if (byEmail.Error() != StoreError::NotFound) {
        return byEmail;
    }
    return FindAccountByUsername(text);
}

StoreResult<Account> SqlStore::FindAccountByIdentity(const ProviderIdentity& identity) {
    return WithConnection<Account>([&](SqlConnection& connection) {
        CheckText(identity.provider);
        CheckText(identity.subject);
        return ReadAccount(connection, SelectAccountByIdentity,
                           {Text(identity.provider), Text(identity.subject)});
    });
}

StoreStatus SqlStore::AddIdentity(AccountId id, const ProviderIdentity& identity) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(identity.provider);
        CheckText(identity.subject);
        connection.Run(InsertIdentity, {Text(identity.provider), Text(identity.subject), Int(id)});
        return Done{};
    });
}

StoreStatus SqlStore::SetPasswordHash(AccountId id, std::string_view passwordHash) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(passwordHash);
        OnlyRow(connection.Run(UpdatePasswordHash, {Int(id), Text(passwordHash)}));
        return Done{};
    });
}

StoreStatus SqlStore::SetAvatar(AccountId id, int avatar) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        OnlyRow(connection.Run(UpdateAvatar, {Int(id), Int(avatar)}));
        return Done{};
    });
}

StoreStatus SqlStore::SetActivated(AccountId id, bool activated) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        OnlyRow(connection.Run(UpdateActivated, {Int(id), Int(activated ? 1 : 0)}));
        return Done{};
    });
}

StoreStatus SqlStore::DeleteAccount(AccountId id) {
    // Identities, friend links, sessions and reset tokens go with it (ON DELETE CASCADE).
    return WithConnection<Done>([&](SqlConnection& connection) {
        OnlyRow(connection.Run(DeleteAccountRow, {Int(id)}));
        return Done{};
    });
}

// ---- Friends.

StoreStatus SqlStore::AddFriend(AccountId id, AccountId friendId) {
    if (id == friendId) {
        return StoreStatus(StoreError::Conflict, "an account cannot befriend itself");
    }
    return WithConnection<Done>([&](SqlConnection& connection) {
        connection.Run(InsertFriend, {Int(id), Int(friendId)});
        return Done{};
    });
}

StoreStatus SqlStore::RemoveFriend(AccountId id, AccountId friendId) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        OnlyRow(connection.Run(DeleteFriend, {Int(id), Int(friendId)}));
        return Done{};
    });
}

StoreResult<std::vector<Account>> SqlStore::Friends(AccountId id) {
    return WithConnection<std::vector<Account>>([&](SqlConnection& connection) {
        return AccountsFromRows(connection.Run(SelectFriends, {Int(id)}));
    });
}

// ---- Listings.

StoreResult<std::vector<Account>> SqlStore::Leaderboard(int limit, BotAccounts bots) {
    return WithConnection<std::vector<Account>>([&](SqlConnection& connection) {
        const SqlStatement& statement =
            bots == BotAccounts::Include ? SelectLeaderboard : SelectLeaderboardPeople;
        return AccountsFromRows(connection.Run(statement, {Int(limit < 0 ? 0 : limit)}));
    });
}

StoreResult<std::vector<Account>> SqlStore::SearchUsers(std::string_view text, int limit, BotAccounts bots) {
    if (text.empty()) {
        return std::vector<Account>{};
    }
    return WithConnection<std::vector<Account>>([&](SqlConnection& connection) {
        CheckText(text);
        const std::string folded = FoldKey(text);
        // bot <= 0 keeps people only; bot <= 1 keeps everyone.
        const int highestBotFlag = bots == BotAccounts::Include ? 1 : 0;
        return AccountsFromRows(
            connection.Run(SelectSearch, {Text(ContainsPattern(folded)), Text(folded), Int(highestBotFlag),
                                          Int(limit < 0 ? 0 : limit)}));
    });
}

// ---- Sessions.

StoreStatus SqlStore::CreateSession(const SessionRecord& session) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(session.digest);
        connection.Run(InsertSession, {Text(session.digest), Int(session.account), Seconds(session.created),
                                       Seconds(session.expires)});
        return Done{};
    });
}

StoreResult<SessionRecord> SqlStore::FindLiveSession(std::string_view digest, StoreTime now) {
    return WithConnection<SessionRecord>([&](SqlConnection& connection) {
        CheckText(digest);
        const SqlRows rows = connection.Run(SelectLiveSession, {Text(digest), Seconds(now)});
        const SqlRow& row = OnlyRow(rows);
        return SessionRecord{CellText(row[0]), CellInt(row[1]), CellTime(row[2]), CellTime(row[3])};
    });
}

StoreStatus SqlStore::TouchSession(std::string_view digest, StoreTime newExpiry) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(digest);
        OnlyRow(connection.Run(UpdateSessionExpiry, {Text(digest), Seconds(newExpiry)}));
        return Done{};
    });
}

StoreStatus SqlStore::RetireSession(std::string_view digest) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(digest);
        OnlyRow(connection.Run(DeleteSession, {Text(digest)}));
        return Done{};
    });
}

StoreStatus SqlStore::RetireOtherSessions(AccountId id, std::string_view keepDigest) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(keepDigest);
        connection.Run(DeleteOtherSessions, {Int(id), Text(keepDigest)});
        return Done{};
    });
}

StoreStatus SqlStore::RetireAllSessions(AccountId id) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        connection.Run(DeleteAllSessions, {Int(id)});
        return Done{};
    });
}

// ---- Reset tokens.

StoreStatus SqlStore::CreateResetToken(std::string_view digest, AccountId id, StoreTime expires) {
    return WithConnection<Done>([&](SqlConnection& connection) {
        CheckText(digest);
        connection.Run(InsertResetToken, {Text(digest), Int(id), Seconds(expires)});
        return Done{};
    });
}

StoreResult<AccountId> SqlStore::FindResetToken(std::string_view digest, StoreTime now) {
    return WithConnection<AccountId>([&](SqlConnection& connection) {
        CheckText(digest);
        return CellInt(OnlyRow(connection.Run(SelectResetToken, {Text(digest), Seconds(now)}))[0]);
    });
}

StoreResult<AccountId> SqlStore::ConsumeResetToken(std::string_view digest, StoreTime now) {
    // One DELETE ... RETURNING: of two concurrent calls only one gets the row.
    return WithConnection<AccountId>([&](SqlConnection& connection) {
        CheckText(digest);
        return CellInt(OnlyRow(connection.Run(ConsumeResetTokenRow, {Text(digest), Seconds(now)}))[0]);
    });
}

StoreResult<int> SqlStore::PurgeExpired(StoreTime now) {
    return InTransaction<int>([&](SqlConnection& connection) {
        const auto sessions = connection.Run(DeleteExpiredSessions, {Seconds(now)}).size();
        const auto tokens = connection.Run(DeleteExpiredResetTokens, {Seconds(now)}).size();
        return static_cast<int>(sessions + tokens);
    });
}

// ---- Devices.

StoreResult<DeviceRecord> SqlStore::RegisterDevice(std::string_view uniqueIdentifier,
                                                   std::string_view version, std::string_view details,
                                                   StoreTime now) {
    return WithConnection<DeviceRecord>([&](SqlConnection& connection) {
        CheckText(uniqueIdentifier);
        CheckText(version);
        CheckText(details);
        return DeviceFromRow(OnlyRow(connection.Run(
            UpsertDevice, {Text(uniqueIdentifier), Text(version), Text(details), Seconds(now)})));
    });
}

StoreResult<int> SqlStore::PurgeDevices(StoreTime unseenSince) {
    return InTransaction<int>([&](SqlConnection& connection) {
        return static_cast<int>(connection.Run(DeleteUnseenDevices, {Seconds(unseenSince)}).size());
    });
}

StoreResult<DeviceRecord> SqlStore::FindDevice(std::string_view uniqueIdentifier) {
    return WithConnection<DeviceRecord>([&](SqlConnection& connection) {
        CheckText(uniqueIdentifier);
        return DeviceFromRow(OnlyRow(connection.Run(SelectDevice, {Text(uniqueIdentifier)})));
    });
}

// ---- Bots.

StoreResult<std::vector<Account>> SqlStore::EnsureBots(int count, StoreTime now) {
    auto ensure = [&](SqlConnection& connection) {
        std::vector<Account> bots = AccountsFromRows(connection.Run(SelectBots, {Int(count)}));
        for (int number = 1; static_cast<int>(bots.size()) < count; ++number) {
            NewAccount bot;
            bot.username = "Bot " + std::to_string(number);
            bot.activated = true;
            if (!connection.Run(SelectAccountByUsername, {Text(FoldKey(bot.username))}).empty()) {
                continue; // a bot made earlier, or a person who holds the name
            }
            const AccountId id = InsertAccountRow(connection, bot, true, now);
            bots.push_back(ReadAccount(connection, SelectAccountById, {Int(id)}));
        }
        return bots;
    };
    // Two servers starting together may both pick the same free name; the loser tries again.
    StoreResult<std::vector<Account>> result = InTransaction<std::vector<Account>>(ensure);
    for (int attempt = 0; attempt < 3 && result.Error() == StoreError::UsernameTaken; ++attempt) {
        result = InTransaction<std::vector<Account>>(ensure);
    }
    return result;
}

// ---- Matches.

namespace {

// Statements that insert `rows` shots at once, for 1 to ShotRowsPerStatement rows, made on first
// use: a match's shots go in a few statements instead of one each (a round trip each on PostgreSQL).
constexpr std::size_t ShotRowsPerStatement = 100;
constexpr std::size_t ShotColumns = 9;

const SqlStatement& InsertShots(std::size_t rows) {
    struct Made {
        std::array<std::string, ShotRowsPerStatement + 1> names;
        std::array<std::string, ShotRowsPerStatement + 1> texts;
        std::array<SqlStatement, ShotRowsPerStatement + 1> statements{};
    };
    static const Made made = [] {
        Made m;
        for (std::size_t count = 1; count <= ShotRowsPerStatement; ++count) {
            m.names[count] = "insert_shots_" + std::to_string(count);
            std::string& sql = m.texts[count];
            sql = "INSERT INTO match_shots (match_id, seq, shooter, x, y, hit, sunk, automatic, "
                  "since_start_ms) VALUES ";
            for (std::size_t row = 0; row < count; ++row) {
                sql += row == 0 ? "(" : ", (";
                for (std::size_t column = 0; column < ShotColumns; ++column) {
                    sql += (column == 0 ? "$" : ", $") + std::to_string(row * ShotColumns + column + 1);
                }
                sql += ")";
            }
            m.statements[count] = SqlStatement{m.names[count].c_str(), m.texts[count].c_str()};
        }
        return m;
    }();
    return made.statements[rows];
}

void InsertMatchShots(SqlConnection& connection, MatchId id, const std::vector<MatchShot>& shots) {
    for (std::size_t first = 0; first < shots.size(); first += ShotRowsPerStatement) {
        const std::size_t count = std::min(ShotRowsPerStatement, shots.size() - first);
        std::vector<SqlValue> values;
        values.reserve(count * ShotColumns);
        for (std::size_t seq = first; seq < first + count; ++seq) {
            const MatchShot& shot = shots[seq];
            for (const std::int64_t value :
                 {std::int64_t{id}, static_cast<std::int64_t>(seq), std::int64_t{shot.shooter},
                  std::int64_t{shot.x}, std::int64_t{shot.y}, std::int64_t{shot.hit ? 1 : 0},
                  std::int64_t{shot.sunk ? 1 : 0}, std::int64_t{shot.automatic ? 1 : 0},
                  static_cast<std::int64_t>(shot.sinceStart.count())}) {
                values.emplace_back(value);
            }
        }
        connection.Run(InsertShots(count), values);
    }
}

bool HoldsNul(const MatchRecord& record) {
    for (const std::string_view text :
         {std::string_view(record.fleets[0]), std::string_view(record.fleets[1]),
          std::string_view(record.result)}) {
        if (text.find('\0') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Writes the matches inside the connection's open transaction. Every player of the batch is read and
// held first, in the order of the ids, so two batches over the same players never wait on each other
// the other way round; each match then starts from the points the ones before it left. A match that
// cannot be stored (an account gone, a NUL in a text) is marked and written not at all; any other
// failure throws and the caller rolls everything back.
void WriteMatches(SqlConnection& connection, std::span<MatchWrite> writes) {
    std::map<AccountId, std::optional<int>> points;
    for (const MatchWrite& write : writes) {
        points[write.record.players[0]];
        points[write.record.players[1]];
    }
    for (auto& [id, held] : points) {
        const SqlRows rows = connection.Run(HoldPoints, {Int(id)});
        if (!rows.empty()) {
            held = static_cast<int>(CellInt(rows[0][0]));
        }
    }
    for (MatchWrite& write : writes) {
        MatchRecord& record = write.record;
        auto& first = points[record.players[0]];
        auto& second = points[record.players[1]];
        if (!first || !second) {
            write.stored = StoreResult<MatchId>(StoreError::NotFound, "a player of the match has no account");
            continue;
        }
        if (HoldsNul(record)) {
            write.stored = StoreResult<MatchId>(StoreError::Conflict, "a text holds a NUL byte");
            continue;
        }
        const std::array<int, 2> stored{*first, *second};
        const auto earlier = CellInt(
            OnlyRow(connection.Run(CountPairMatches, {Int(record.players[0]), Int(record.players[1]),
                                                      Seconds(record.ended - std::chrono::hours(24))}))[0]);
        const auto after = write.rule(stored, static_cast<int>(earlier));
        for (int player = 0; player < 2; ++player) {
            connection.Run(SetPoints, {Int(record.players[player]), Int(after[player])});
        }
        *first = after[0];
        *second = after[1];
        record.pointsBefore = stored;
        record.pointsAfter = after;
        const SqlValue winner = record.winner ? Int(*record.winner) : SqlValue(nullptr);
        const MatchId id = CellInt(OnlyRow(connection.Run(
            InsertMatch, {Int(record.players[0]), Int(record.players[1]), Text(record.fleets[0]),
                          Text(record.fleets[1]), Text(record.result), winner, Int(record.pointsBefore[0]),
                          Int(record.pointsBefore[1]), Int(record.pointsAfter[0]), Int(record.pointsAfter[1]),
                          Seconds(record.started), Seconds(record.ended)}))[0]);
        InsertMatchShots(connection, id, record.shots);
        write.stored = id;
    }
}

} // namespace

StoreResult<MatchId> SqlStore::RecordMatch(MatchRecord& record, const MatchPointsRule& rule) {
    MatchWrite write{std::move(record), rule};
    RecordMatches(std::span(&write, 1));
    record = std::move(write.record);
    return write.stored;
}

void SqlStore::RecordMatches(std::span<MatchWrite> writes) {
    if (writes.empty()) {
        return;
    }
    const auto whole = InTransaction<Done>([&](SqlConnection& connection) {
        WriteMatches(connection, writes);
        return Done{};
    });
    if (whole) {
        return;
    }
    if (writes.size() == 1) {
        writes[0].stored = StoreResult<MatchId>(whole.Error(), whole.Detail());
        return;
    }
    // Rolled back whole: each match on its own, so that only one that cannot be written fails.
    for (MatchWrite& write : writes) {
        const auto alone = InTransaction<Done>([&](SqlConnection& connection) {
            WriteMatches(connection, std::span(&write, 1));
            return Done{};
        });
        if (!alone) {
            write.stored = StoreResult<MatchId>(alone.Error(), alone.Detail());
        }
    }
}

// A match record from a row of BF_MATCH_COLUMNS, without its shots.
static MatchRecord MatchFromRow(const SqlRow& row) {
    MatchRecord record;
    record.id = CellInt(row[0]);
    record.players = {CellInt(row[1]), CellInt(row[2])};
    record.fleets = {CellText(row[3]), CellText(row[4])};
    record.result = CellText(row[5]);
    if (row[6]) {
        record.winner = static_cast<int>(CellInt(row[6]));
    }
    record.pointsBefore = {static_cast<int>(CellInt(row[7])), static_cast<int>(CellInt(row[8]))};
    record.pointsAfter = {static_cast<int>(CellInt(row[9])), static_cast<int>(CellInt(row[10]))};
    record.started = CellTime(row[11]);
    record.ended = CellTime(row[12]);
    return record;
}

StoreResult<MatchRecord> SqlStore::FindMatch(MatchId id) {
    return WithConnection<MatchRecord>([&](SqlConnection& connection) {
        MatchRecord record = MatchFromRow(OnlyRow(connection.Run(SelectMatch, {Int(id)})));
        for (const SqlRow& shotRow : connection.Run(SelectShots, {Int(id)})) {
            MatchShot shot;
            shot.shooter = static_cast<int>(CellInt(shotRow[0]));
            shot.x = static_cast<int>(CellInt(shotRow[1]));
            shot.y = static_cast<int>(CellInt(shotRow[2]));
            shot.hit = CellBool(shotRow[3]);
            shot.sunk = CellBool(shotRow[4]);
            shot.automatic = CellBool(shotRow[5]);
            shot.sinceStart = std::chrono::milliseconds(CellInt(shotRow[6]));
            record.shots.push_back(shot);
        }
        return record;
    });
}

StoreResult<std::vector<MatchSummary>> SqlStore::RecentMatches(AccountId id, int limit) {
    return WithConnection<std::vector<MatchSummary>>([&](SqlConnection& connection) {
        std::vector<MatchSummary> matches;
        for (const SqlRow& row : connection.Run(SelectRecentMatches, {Int(id), Int(limit)})) {
            matches.push_back({MatchFromRow(row), static_cast<int>(CellInt(row[13]))});
        }
        return matches;
    });
}

} // namespace bfs
