#pragma once

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bfs {

// The Store written once in SQL that SQLite and PostgreSQL both understand, over a pool of
// connections that a subclass opens. Every statement is prepared and takes its values as parameters.
class SqlStore : public Store {
public:
    // How a database spells the few things the two dialects disagree on in the schema.
    struct Dialect {
        std::string name;         // "sqlite" or "postgresql", for log lines
        std::string autoIdColumn; // an integer primary key that numbers itself
        std::string lockRows;     // what a SELECT ends with to hold its rows to the end of the transaction
    };

    ~SqlStore() override;

    StoreResult<Account> CreateAccount(const NewAccount& account, StoreTime now) override;
    StoreResult<Account> FindAccount(AccountId id) override;
    StoreResult<Account> FindAccountByEmail(std::string_view email) override;
    StoreResult<Account> FindAccountByUsername(std::string_view username) override;
    StoreResult<Account> FindAccountByEmailOrUsername(std::string_view text) override;
    StoreResult<Account> FindAccountByIdentity(const ProviderIdentity& identity) override;
    StoreStatus AddIdentity(AccountId id, const ProviderIdentity& identity) override;
    StoreStatus SetPasswordHash(AccountId id, std::string_view passwordHash) override;
    StoreStatus SetAvatar(AccountId id, int avatar) override;
    StoreStatus SetActivated(AccountId id, bool activated) override;
    StoreStatus DeleteAccount(AccountId id) override;

    StoreStatus AddFriend(AccountId id, AccountId friendId) override;
    StoreStatus RemoveFriend(AccountId id, AccountId friendId) override;
    StoreResult<std::vector<Account>> Friends(AccountId id) override;

    StoreResult<std::vector<Account>> Leaderboard(int limit, BotAccounts bots) override;
    StoreResult<std::vector<Account>> SearchUsers(std::string_view text, int limit,
                                                  BotAccounts bots) override;

    StoreStatus CreateSession(const SessionRecord& session) override;
    StoreResult<SessionRecord> FindLiveSession(std::string_view digest, StoreTime now) override;
    StoreStatus TouchSession(std::string_view digest, StoreTime newExpiry) override;
    StoreStatus RetireSession(std::string_view digest) override;
    StoreStatus RetireOtherSessions(AccountId id, std::string_view keepDigest) override;
    StoreStatus RetireAllSessions(AccountId id) override;

    StoreStatus CreateResetToken(std::string_view digest, AccountId id, StoreTime expires) override;
    StoreResult<AccountId> FindResetToken(std::string_view digest, StoreTime now) override;
    StoreResult<AccountId> ConsumeResetToken(std::string_view digest, StoreTime now) override;
    StoreResult<int> PurgeExpired(StoreTime now) override;

    StoreResult<DeviceRecord> RegisterDevice(std::string_view uniqueIdentifier, std::string_view version,
                                             std::string_view details, StoreTime now) override;
    StoreResult<DeviceRecord> FindDevice(std::string_view uniqueIdentifier) override;
    StoreResult<int> PurgeDevices(StoreTime unseenSince) override;

    StoreResult<std::vector<Account>> EnsureBots(int count, StoreTime now) override;

    using Store::RecordMatch;
    StoreResult<MatchId> RecordMatch(MatchRecord& record, const MatchPointsRule& rule) override;
    void RecordMatches(std::span<MatchWrite> writes) override;
    StoreResult<MatchRecord> FindMatch(MatchId id) override;
    StoreResult<std::vector<MatchSummary>> RecentMatches(AccountId id, int limit) override;

    // The schema version the migrations have brought the database to.
    StoreResult<int> SchemaVersion();

protected:
    using Connector = std::function<std::unique_ptr<SqlConnection>()>;

    // connect opens one connection (it may throw SqlError); `connections` of them form the pool.
    SqlStore(Dialect dialect, Connector connect, int connections);

    // Opens the pool and applies the migrations the database lacks.
    StoreStatus Start();

    // A newly made store once it has started, or the reason it could not.
    template <typename Derived>
    static StoreResult<std::unique_ptr<Derived>> Started(std::unique_ptr<Derived> store) {
        StoreStatus started = store->Start();
        if (!started) {
            return {started.Error(), started.Detail()};
        }
        return store;
    }

private:
    class Lease;

    // Runs work on a pooled connection, turning SqlError into a StoreError.
    template <typename T, typename Work> StoreResult<T> WithConnection(Work&& work);
    // As WithConnection, inside one write transaction that is rolled back on any error.
    template <typename T, typename Work> StoreResult<T> InTransaction(Work&& work);

    std::unique_ptr<SqlConnection> Acquire();
    void Release(std::unique_ptr<SqlConnection> connection);
    void Migrate(SqlConnection& connection);

    Dialect dialect_;
    Connector connect_;
    int poolSize_;
    std::mutex poolMutex_;
    std::condition_variable poolReturned_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    int opened_ = 0;
};

} // namespace bfs
