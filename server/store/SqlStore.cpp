/*
 * Carries out the store's operations on accounts, friends, sessions, tokens, devices and matches
 * as SQL over a small pool of connections. An operation passes a lambda to WithConnection or
 * InTransaction, which lease a connection, run the lambda and turn a thrown Failure or SqlError
 * into the error of the returned StoreResult. Lookups and single-row updates signal a missing row
 * through OnlyRow. Start must have migrated the database before the other operations can find
 * their tables. Writing matches is the longest path: RecordMatches tries a batch in one
 * transaction and, if that fails, each match alone.
 */
#include "server/store/SqlStore.h"

#include "common/AccountIdentity.h"
#include "server/store/SqlSchema.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <tuple>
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
// SqlConnection::Run answers rows and no count of changed ones, so updates and deletes whose
// caller must know whether something was there use RETURNING: no row back means that no account
// had the id, and OnlyRow turns that into NotFound.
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

// Equal points are ordered by id, so a list cut off by LIMIT comes out the same each time. The
// indexes accounts_rank and accounts_rank_by_kind hold the orders of this statement and the next.
const SqlStatement SelectLeaderboard{"select_leaderboard",
                                     "SELECT " BF_ACCOUNT_COLUMNS
                                     " FROM accounts a ORDER BY a.points DESC, a.id LIMIT $1"};
const SqlStatement SelectLeaderboardPeople{
    "select_leaderboard_people",
    "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE a.bot = 0 ORDER BY a.points DESC, a.id LIMIT $1"};
// The text may stand anywhere in the folded username, but an address has to match as a whole.
// ESCAPE names the backslash that ContainsPattern puts before LIKE's own characters.
const SqlStatement SelectSearch{
    "select_search",
    "SELECT " BF_ACCOUNT_COLUMNS " FROM accounts a WHERE (a.username_key LIKE $1 ESCAPE '\\' "
    "OR a.email_key = $2) AND a.bot <= $3 ORDER BY a.username_key, a.id LIMIT $4"};

const SqlStatement InsertSession{
    "insert_session", "INSERT INTO sessions (digest, account_id, created, expires) VALUES ($1, $2, $3, $4)"};
// A session is live while expires lies after now, and DeleteExpiredSessions takes the rest: one
// that expires at 100 is found at 99, while at 100 it is no longer found and may be purged. The
// two comparisons must change together.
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
// $4 fills both first_seen and last_seen of a new device. For a known one the update leaves id and
// first_seen alone and takes the rest from excluded, the row that could not be inserted; RETURNING
// gives the resulting row in either case.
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
const SqlStatement InsertMatch{
    "insert_match", "INSERT INTO matches (player0, player1, fleet0, fleet1, result, winner, "
                    "points_before0, points_before1, points_after0, points_after1, started, ended) "
                    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id"};
const SqlStatement SelectMatch{"select_match", "SELECT " BF_MATCH_COLUMNS " FROM matches WHERE id = $1"};
// The subquery adds the number of shots as a fourteenth column, after the thirteen of
// BF_MATCH_COLUMNS, so a summary needs no shot rows; RecentMatches reads it as row[13].
const SqlStatement SelectRecentMatches{
    "select_recent_matches",
    "SELECT " BF_MATCH_COLUMNS ", (SELECT COUNT(*) FROM match_shots WHERE match_shots.match_id = matches.id) "
    "FROM matches WHERE player0 = $1 OR player1 = $1 ORDER BY ended DESC, id DESC LIMIT $2"};
const SqlStatement SelectShots{"select_shots",
                               "SELECT shooter, x, y, hit, sunk, automatic, since_start_ms FROM match_shots "
                               "WHERE match_id = $1 ORDER BY seq"};

// COALESCE turns the NULL that MAX gives for an empty table into 0, the version before the first
// migration.
const SqlStatement SelectSchemaVersion{"select_schema_version",
                                       "SELECT COALESCE(MAX(version), 0) FROM schema_version"};
const SqlStatement InsertSchemaVersion{"insert_schema_version",
                                       "INSERT INTO schema_version (version) VALUES ($1)"};

// ---- Values in and out.

SqlValue Text(std::string_view text) {
    return std::string(text);
}
SqlValue TextOrNull(std::string_view text) {
    // An empty text is stored as NULL, and a unique index does not treat two NULLs as equal, so
    // several accounts without an address do not collide.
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
    // This 0 is the answer for NULL and for text that from_chars cannot read, since it then leaves
    // the value alone.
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
    // The indexes follow BF_ACCOUNT_COLUMNS; a column added or moved there has to be changed here
    // too.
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
    // The answer refers into the caller's rows, so they must outlive its use: either keep them in
    // a variable or finish reading within the same expression.
    return rows.front();
}

// A LIKE pattern that finds `text` anywhere, with LIKE's own characters matching only themselves.
std::string ContainsPattern(std::string_view text) {
    std::string pattern = "%";
    for (char c : text) {
        // The backslash needs escaping too, or a text that ends in one would escape the closing
        // percent sign. For example, 50%_a gives %50\%\_a%.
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
    // PostgreSQL names the index, such as accounts_email_key, and SQLite the column, such as
    // accounts.email_key, so a search for the shared part serves both. Renaming those indexes and
    // columns, or the identities table, would turn these answers into plain Conflict.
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
    // Stored keys and looked-up keys both come from this one function. Changing the folding would
    // leave stored keys that lookups no longer match.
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

// A size below 1 is raised to 1, since Acquire would otherwise wait for ever. No connection is
// opened here; Acquire does that on demand.
SqlStore::SqlStore(Dialect dialect, Connector connect, int connections)
    : dialect_(std::move(dialect)), connect_(std::move(connect)),
      poolSize_(connections < 1 ? 1 : connections) {}

SqlStore::~SqlStore() = default;

std::unique_ptr<SqlConnection> SqlStore::Acquire() {
    // opened_ counts the connections that are idle, leased or being opened, and never exceeds
    // poolSize_. With a pool of 4, a fifth operation at the same time waits here until Release
    // returns a connection or frees a place.
    std::unique_lock lock(poolMutex_);
    poolReturned_.wait(lock, [&] { return !idle_.empty() || opened_ < poolSize_; });
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    // The place is claimed before the lock is let go, so that others count it while this thread
    // connects. Connecting outside the lock lets Release and other threads go on meanwhile.
    ++opened_;
    lock.unlock();
    try {
        return connect_();
    } catch (...) {
        lock.lock();
        // The claimed place is given back and a waiting thread woken, which may now try to connect
        // itself; otherwise it could wait with no connection left to be returned.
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
            // A broken connection gives up its place instead of going back, so an Acquire that
            // finds nothing idle can open a new one. The object itself is destroyed with the
            // parameter.
            --opened_;
        }
    }
    poolReturned_.notify_one();
}

template <typename T, typename Work> StoreResult<T> SqlStore::WithConnection(Work&& work) {
    try {
        // The lease is made inside the try, so a failure to connect is reported like any other,
        // and it is destroyed before a handler runs. The work must not call another store
        // operation: that would need a second connection while holding this one, and with a pool
        // of one it would wait for ever.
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
        // Begin stands outside the inner try, so its own failure goes straight to WithConnection
        // without a Rollback. Commit stands inside, so a commit that fails also ends in Rollback
        // before its error is thrown on; the value is returned only after the commit.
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
        // The lock comes before the version is read: of two servers starting together the second
        // waits, then reads the version the first has committed and finds nothing left to do.
        connection.LockForMigration();
        // The version table must exist before the next statement, as preparing a query on a
        // missing table fails.
        connection.RunScript(SqlSchema::VersionTable);
        int current = static_cast<int>(CellInt(OnlyRow(connection.Run(SelectSchemaVersion, {}))[0]));
        const auto& migrations = SqlSchema::Migrations();
        // With two migrations known, a database at version 1 runs only version 2, found at index
        // 1; a new one runs both, and one at or above the last runs none. Script and version row
        // commit together, so a failure part way leaves the old version and schema.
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
    // Username and address are stored both as given and folded. The folded keys are what the
    // unique indexes compare, so two names that fold to the same key collide as UsernameTaken.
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
        // Account and identity go in together: if the identity is already taken, the rollback
        // removes the account too. Reading the row back afterwards returns what was stored,
        // including the new id and the starting points.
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
    // Only NotFound leads on to the username; a found account or another error is returned as it
    // is, so an unavailable database is not mistaken for an unknown address. If one account's
    // username equals another's address, the address wins.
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
        // A provider and subject already in use give IdentityTaken, whichever account holds them,
        // and a missing account gives NotFound through the foreign key.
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
        // The link goes one way: friendId appears in the list of id, not the reverse. Adding an
        // existing friend succeeds without a second row, while an id without an account fails on
        // the foreign key and becomes NotFound.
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
        // A negative limit becomes 0 and gives an empty list; passed on, SQLite would take it as
        // no limit and PostgreSQL would refuse it.
        return AccountsFromRows(connection.Run(statement, {Int(limit < 0 ? 0 : limit)}));
    });
}

StoreResult<std::vector<Account>> SqlStore::SearchUsers(std::string_view text, int limit, BotAccounts bots) {
    // An empty text would give the pattern %%, which matches every username.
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
        // No RETURNING and no OnlyRow: having no other session to delete is a success. A
        // keepDigest that matches none of the account's sessions removes them all.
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
        // This looks without using up the token; ConsumeResetToken applies the same digest and
        // expiry test but deletes the row.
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
        // Each deleted row comes back through RETURNING, so the sizes of the results are the
        // counts.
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
        // A device last seen exactly at unseenSince stays, as the statement compares with <.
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
        // The loop makes up the difference between the bots found and count, skipping names in
        // use. With count 3, one bot named "Bot 1" and a person named "Bot 2", numbers 1 and 2 are
        // skipped and "Bot 3" and "Bot 4" are made, so a bot's number need not equal its place in
        // the list.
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
    // The failed transaction has rolled back, so ensure starts afresh and can now see the names
    // the other server committed. Up to three retries follow the first try; any other error is
    // returned at once.
    for (int attempt = 0; attempt < 3 && result.Error() == StoreError::UsernameTaken; ++attempt) {
        result = InTransaction<std::vector<Account>>(ensure);
    }
    return result;
}

// ---- Matches.

namespace {

// Statements whose text depends on how many values they take, made on first use and kept for the
// process (node-based maps: what is handed out never moves). Callers keep the shapes few, so that
// each connection prepares only a handful of them.
const SqlStatement& Generated(const std::string& name, const std::function<std::string()>& sql) {
    static std::mutex mutex;
    static std::map<std::string, std::string> texts;
    static std::map<std::string, SqlStatement> statements;
    // The mutex guards both maps, which all connections share, and is held while sql() runs, so
    // sql must not call Generated again.
    std::lock_guard lock(mutex);
    if (const auto found = statements.find(name); found != statements.end()) {
        return found->second;
    }
    const auto& text = texts.emplace(name, sql()).first->second;
    // SqlStatement holds bare pointers, so they must point at the strings inside texts; name
    // belongs to the caller, which may pass a temporary. Nothing is erased from the maps, which
    // keeps the pointers valid.
    const auto& key = texts.find(name)->first;
    return statements.emplace(name, SqlStatement{key.c_str(), text.c_str()}).first->second;
}

// "$first, $first+1, ..., $first+count-1".
std::string Placeholders(std::size_t first, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "$" : ", $") + std::to_string(first + i);
    }
    return list;
}

// Lists of ids are padded to one of these lengths by repeating their last entry (which changes
// nothing in an IN list or a CASE), so that three shapes serve every batch.
constexpr std::array<std::size_t, 3> ListSizes{8, 32, 128};

std::size_t PaddedSize(std::size_t count) {
    // The smallest listed size that fits is taken: 5 ids use 8, and 33 use 128. More than 128
    // would not fit, so callers cut their lists into chunks of ListSizes.back() first.
    for (const auto size : ListSizes) {
        if (count <= size) {
            return size;
        }
    }
    return ListSizes.back();
}

// Reads and holds the points of up to 128 accounts, in id order (PostgreSQL locks the rows in the
// order they are returned; SQLite's write lock is held from the start of the transaction).
const SqlStatement& HoldPointsOf(std::size_t padded, const std::string& lockRows) {
    // Whether rows are locked is part of the name, because the cache is shared by the whole
    // process and a name must stand for one text.
    return Generated("hold_points_" + std::to_string(padded) + (lockRows.empty() ? "" : "_locked"), [&] {
        return "SELECT id, points FROM accounts WHERE id IN (" + Placeholders(1, padded) + ") ORDER BY id" +
               lockRows;
    });
}

// The matches since $1 of up to 128 accounts, for counting each pair's matches of the day.
const SqlStatement& RecentPairsOf(std::size_t padded) {
    return Generated("recent_pairs_" + std::to_string(padded), [&] {
        // $1 is the time, so the ids start at $2. The same numbered parameters appear in both IN
        // lists, so the ids are passed once: with 8 ids the parameters are $1 to $9.
        const auto players = Placeholders(2, padded);
        return "SELECT id, player0, player1, ended FROM matches WHERE ended >= $1 AND (player0 IN (" +
               players + ") OR player1 IN (" + players + "))";
    });
}

// Sets the points of up to 128 accounts: $1 id, $2 points, $3 id, $4 points, ...
const SqlStatement& SetPointsOf(std::size_t padded) {
    return Generated("set_points_" + std::to_string(padded), [&] {
        std::string cases;
        std::string ids;
        // Entry i takes parameters 2i+1 and 2i+2, so the first two entries use $1, $2 and $3, $4.
        // The id parameters serve again in the WHERE list, without which accounts outside the CASE
        // would be given NULL. The CAST is needed because PostgreSQL would otherwise take the
        // untyped parameters as text and refuse them for an integer column.
        for (std::size_t i = 0; i < padded; ++i) {
            cases += " WHEN $" + std::to_string(2 * i + 1) + " THEN CAST($" + std::to_string(2 * i + 2) +
                     " AS INTEGER)";
            ids += (i == 0 ? "$" : ", $") + std::to_string(2 * i + 1);
        }
        return "UPDATE accounts SET points = CASE id" + cases + " END WHERE id IN (" + ids + ")";
    });
}

// Inserts `rows` shots (1, 10, 100 or 1000); a batch's shots go in the fewest of these.
constexpr std::size_t ShotColumns = 9;
constexpr std::array<std::size_t, 4> ShotRows{1000, 100, 10, 1};

const SqlStatement& InsertShots(std::size_t rows) {
    return Generated("insert_shots_" + std::to_string(rows), [&] {
        std::string sql = "INSERT INTO match_shots (match_id, seq, shooter, x, y, hit, sunk, automatic, "
                          "since_start_ms) VALUES ";
        for (std::size_t row = 0; row < rows; ++row) {
            // Row 0 takes $1 to $9, row 1 takes $10 to $18, and so on.
            sql += (row == 0 ? "(" : ", (") + Placeholders(row * ShotColumns + 1, ShotColumns) + ")";
        }
        return sql;
    });
}

// One shot row as the shot statements take it.
struct ShotRow {
    MatchId match;
    std::size_t seq;
    // Points into the MatchRecord's own shots, which must stay in place until InsertShotRows has
    // run.
    const MatchShot* shot;
};

void InsertShotRows(SqlConnection& connection, const std::vector<ShotRow>& rows) {
    std::size_t next = 0;
    // Sizes run from large to small, and each is used as long as that many rows remain: 234 rows
    // go as two statements of 100, three of 10 and four of 1. Because the last size is 1, no row
    // is left over; an empty list runs no statement.
    for (const std::size_t size : ShotRows) {
        while (rows.size() - next >= size) {
            std::vector<SqlValue> values;
            values.reserve(size * ShotColumns);
            for (std::size_t i = next; i < next + size; ++i) {
                const MatchShot& shot = *rows[i].shot;
                // The order must follow the column list in InsertShots, with ShotColumns values
                // for a row.
                for (const std::int64_t value :
                     {std::int64_t{rows[i].match}, static_cast<std::int64_t>(rows[i].seq),
                      std::int64_t{shot.shooter}, std::int64_t{shot.x}, std::int64_t{shot.y},
                      std::int64_t{shot.hit ? 1 : 0}, std::int64_t{shot.sunk ? 1 : 0},
                      std::int64_t{shot.automatic ? 1 : 0},
                      static_cast<std::int64_t>(shot.sinceStart.count())}) {
                    values.emplace_back(value);
                }
            }
            connection.Run(InsertShots(size), values);
            next += size;
        }
    }
}

// A list of ids as parameters from `first` on, padded to its statement's length.
std::vector<SqlValue> IdList(std::vector<SqlValue> values, const std::vector<AccountId>& ids,
                             std::size_t padded) {
    for (std::size_t i = 0; i < padded; ++i) {
        // Past the end the last id is repeated: three ids padded to 8 give the third one six
        // times. ids must not be empty, as size() - 1 would wrap around.
        values.emplace_back(ids[std::min(i, ids.size() - 1)]);
    }
    return values;
}

bool HoldsNul(const MatchRecord& record) {
    // This answers instead of throwing as CheckText does, so that one such match is marked and the
    // rest of the batch goes on.
    for (const std::string_view text :
         {std::string_view(record.fleets[0]), std::string_view(record.fleets[1]),
          std::string_view(record.result)}) {
        if (text.find('\0') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Writes the matches inside the connection's open transaction, in few statements whatever their
// number: every player of the batch is read and held first, in the order of the ids, so two batches
// over the same players never wait on each other the other way round; the pairs' matches of the day
// are read at once; each match is then rated in turn from the points the ones before it left (and
// counts those among its pair's), and inserted; then all the shots and all the new points go in. A
// match that cannot be stored (an account gone, a NUL in a text) is marked and written not at all;
// any other failure throws and the caller rolls everything back.
void WriteMatches(SqlConnection& connection, std::span<MatchWrite> writes, const std::string& lockRows) {
    std::vector<AccountId> ids;
    for (const MatchWrite& write : writes) {
        ids.push_back(write.record.players[0]);
        ids.push_back(write.record.players[1]);
    }
    // Sorted and without duplicates, the ids give all writers one locking order, also across
    // chunks, and each player one entry in points.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::map<AccountId, int> points;
    // At most 128 ids go at a time: 300 players are read as 128, 128 and 44, the last padded to
    // 128.
    for (std::size_t first = 0; first < ids.size(); first += ListSizes.back()) {
        const std::vector<AccountId> chunk(
            ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + ListSizes.back())));
        const auto padded = PaddedSize(chunk.size());
        for (const SqlRow& row : connection.Run(HoldPointsOf(padded, lockRows), IdList({}, chunk, padded))) {
            points[CellInt(row[0])] = static_cast<int>(CellInt(row[1]));
        }
    }
    // The pairs' matches ended within a day of the earliest end in the batch.
    StoreTime earliest = StoreTime::max();
    for (const MatchWrite& write : writes) {
        earliest = std::min(earliest, write.record.ended);
    }
    struct Ended {
        std::pair<AccountId, AccountId> pair;
        StoreTime ended;
    };
    const auto Pair = [](AccountId a, AccountId b) {
        return std::pair<AccountId, AccountId>{std::min(a, b), std::max(a, b)};
    };
    // By match id: a match between players of two chunks comes back from both reads.
    std::map<MatchId, Ended> recent;
    for (std::size_t first = 0; first < ids.size(); first += ListSizes.back()) {
        const std::vector<AccountId> chunk(
            ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + ListSizes.back())));
        const auto padded = PaddedSize(chunk.size());
        // One cutoff serves the whole batch, so it reaches further back than later matches need;
        // the rating loop narrows it to each match's own day. Reading after the accounts are held
        // lets the counts include matches of the same players that another writer committed while
        // this one waited.
        for (const SqlRow& row :
             connection.Run(RecentPairsOf(padded),
                            IdList({Seconds(earliest - std::chrono::hours(24))}, chunk, padded))) {
            recent[CellInt(row[0])] = {Pair(CellInt(row[1]), CellInt(row[2])), CellTime(row[3])};
        }
    }

    std::vector<ShotRow> shots;
    for (MatchWrite& write : writes) {
        MatchRecord& record = write.record;
        const auto first = points.find(record.players[0]);
        const auto second = points.find(record.players[1]);
        // An account that was not found has no entry in points. The matches table has no foreign
        // key on its players, so this test is what keeps such a match out.
        if (first == points.end() || second == points.end()) {
            write.stored = StoreResult<MatchId>(StoreError::NotFound, "a player of the match has no account");
            continue;
        }
        if (HoldsNul(record)) {
            write.stored = StoreResult<MatchId>(StoreError::Conflict, "a text holds a NUL byte");
            continue;
        }
        const auto pair = Pair(record.players[0], record.players[1]);
        const auto since = record.ended - std::chrono::hours(24);
        // recent holds what the database had and the matches of this batch inserted so far. The
        // window's lower edge is included, so a match that ended exactly 24 hours before this one
        // counts.
        const auto earlier = std::count_if(recent.begin(), recent.end(), [&](const auto& each) {
            return each.second.pair == pair && each.second.ended >= since;
        });
        const std::array<int, 2> stored{first->second, second->second};
        // The rule gets the points before the match and the count of the pair's matches, and
        // answers the new points. It can run again for the same match when RecordMatches falls
        // back to single writes, so it must not rely on being called once.
        const auto after = write.rule(stored, static_cast<int>(earlier));
        // Updating the map at once makes the next match of the batch start from these points: a
        // player at 100 who gains 10 here enters the next match with 110. The accounts table gets
        // only the final value, after the loop.
        first->second = after[0];
        second->second = after[1];
        record.pointsBefore = stored;
        record.pointsAfter = after;
        const SqlValue winner = record.winner ? Int(*record.winner) : SqlValue(nullptr);
        const MatchId id = CellInt(OnlyRow(connection.Run(
            InsertMatch, {Int(record.players[0]), Int(record.players[1]), Text(record.fleets[0]),
                          Text(record.fleets[1]), Text(record.result), winner, Int(record.pointsBefore[0]),
                          Int(record.pointsBefore[1]), Int(record.pointsAfter[0]), Int(record.pointsAfter[1]),
                          Seconds(record.started), Seconds(record.ended)}))[0]);
        recent[id] = {pair, record.ended};
        for (std::size_t seq = 0; seq < record.shots.size(); ++seq) {
            shots.push_back({id, seq, &record.shots[seq]});
        }
        // This is set before the commit; if the transaction fails later, RecordMatches overwrites
        // it.
        write.stored = id;
    }
    // The shots follow once their matches are inserted, as match_id references matches; seq
    // numbers them from 0 in the order of the record.
    InsertShotRows(connection, shots);
    // All accounts found are written, also those whose points did not change; their rows are still
    // held, so this puts back the value read.
    const std::vector<std::pair<AccountId, int>> moved(points.begin(), points.end());
    for (std::size_t first = 0; first < moved.size(); first += ListSizes.back()) {
        const std::size_t count = std::min(moved.size() - first, ListSizes.back());
        const auto padded = PaddedSize(count);
        std::vector<SqlValue> values;
        for (std::size_t i = 0; i < padded; ++i) {
            const auto& [id, value] = moved[first + std::min(i, count - 1)];
            values.emplace_back(Int(id));
            values.emplace_back(Int(value));
        }
        connection.Run(SetPointsOf(padded), values);
    }
}

} // namespace

StoreResult<MatchId> SqlStore::RecordMatch(MatchRecord& record, const MatchPointsRule& rule) {
    // The record is moved into the write and back, so the caller's record gains its points without
    // its shots being copied. It comes back whether or not the match was stored; the returned
    // result tells which.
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
        WriteMatches(connection, writes, dialect_.lockRows);
        return Done{};
    });
    // A committed transaction does not mean that each match was stored: WriteMatches may have
    // marked some NotFound or Conflict, so the stored field of each write is what counts.
    if (whole) {
        return;
    }
    if (writes.size() == 1) {
        // With a single match a second round would only repeat the same attempt, so its error is
        // final.
        writes[0].stored = StoreResult<MatchId>(whole.Error(), whole.Detail());
        return;
    }
    // Rolled back whole: each match on its own, so that only one that cannot be written fails.
    for (MatchWrite& write : writes) {
        // Each match gets its own transaction, so those already written stay when a later one
        // fails. Points and counts are read afresh each time, in the same order as in the batch.
        const auto alone = InTransaction<Done>([&](SqlConnection& connection) {
            WriteMatches(connection, std::span(&write, 1), dialect_.lockRows);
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
    // A match without a winner is stored as NULL and leaves the optional empty, which keeps it
    // apart from a winner of 0.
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
        // A missing match throws NotFound here, before the shots are asked for; a match without
        // shots gives an empty list.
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
            // seq is not read back: the statement orders by it, so a shot's place in the vector
            // stands for it.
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
