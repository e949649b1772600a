/*
 * Exercises the SQL store through its public calls, with the same expectations for SQLite and
 * PostgreSQL. The fixture asks a backend for a fresh database and opens a store on it; a test then
 * writes accounts, sessions, tokens, devices or matches and reads them back. Time is passed in as
 * an argument, so expiry is tested by adding to a fixed start and not by waiting. The match tests
 * hand the store a points rule that notes what it was given, which shows the points and match
 * counts the store worked from. Others share one store among threads or open two on one database,
 * to show that no update is lost.
 */
#include "server/store/StoreBackends.h"

#include "server/crypto/Tokens.h"
#include "server/store/SqlSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace bfs {
namespace {

using namespace std::chrono_literals;

// Whole seconds, so that a time read back can be compared for equality with the one written.
const StoreTime T0{std::chrono::seconds(1'800'000'000)};

// The fixture depends on the backend type, so a test body has to reach its members through this->;
// without it the compiler does not look for them in the base class.
template <typename Backend> class StoreTest : public ::testing::Test {
protected:
    // Unavailable must run before Open: for PostgreSQL it is the call that finds the cluster and
    // creates the database that Open then connects to. A skip or a fatal failure here keeps the
    // test body from running, so the tests use the store without checking it for null.
    void SetUp() override {
        const std::string whyNot = backend.Unavailable();
        if (!whyNot.empty()) {
            GTEST_SKIP() << "PostgreSQL store tests skipped: " << whyNot;
        }
        store = backend.Open();
        ASSERT_NE(store, nullptr);
    }

    // Makes an account whose password hash ends in its own name, so that a hash read back from
    // another account's row would show. A failed creation marks the test as failed but does not
    // stop it: the caller goes on with a default Account.
    Account Create(const std::string& username, const std::string& email = {}) {
        NewAccount account;
        account.username = username;
        account.email = email;
        account.passwordHash = "$argon2id$v=19$m=65536,t=2,p=1$hash-of-" + username;
        auto created = store->CreateAccount(account, T0);
        EXPECT_TRUE(created.Ok()) << username << ": " << StoreErrorName(created.Error()) << " "
                                  << created.Detail();
        return created ? *created : Account{};
    }

    // Reduces a listing to its names, in the order the store gave them. A failed result also
    // yields an empty list, but it fails the test first, so a check for "nobody found" cannot pass
    // because of an error.
    std::vector<std::string> Names(const StoreResult<std::vector<Account>>& accounts) {
        EXPECT_TRUE(accounts.Ok()) << accounts.Detail();
        std::vector<std::string> names;
        if (accounts) {
            for (const Account& account : *accounts) {
                names.push_back(account.username);
            }
        }
        return names;
    }

    // Declared before the store so that it outlives it: members are destroyed in reverse order,
    // and the store closes while the folder or cluster it works on is still held.
    Backend backend;
    std::unique_ptr<SqlStore> store;
};

using Backends = ::testing::Types<SqliteBackend, PostgresBackend>;
// BackendNames puts "Sqlite" or "Postgres" into the test names, where GoogleTest would otherwise
// show the position in the type list.
TYPED_TEST_SUITE(StoreTest, Backends, BackendNames);

// ---- Accounts

TYPED_TEST(StoreTest, AccountsKeepAwkwardNamesExactlyAndFindThemInAnyCase) {
    // SQL metacharacters, LIKE wildcards, quotes and non-ASCII text are data, never SQL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Robert'); DROP TABLE accounts;--", "bobby@example.com"},
        {"Zoë Ørsted", "zoe@exämple.org"},
        {"船長", "captain@example.jp"},
        {"100%_\\x", "percent@example.com"},
        {"say \"hi\" $1", "Quote.Mark@Example.com"},
    };
    // Each name goes in once and is then sought by id, by address and by the lookup that takes
    // either, so a text that is quoted wrongly on just one of these paths still shows.
    for (const auto& [username, email] : cases) {
        const Account created = this->Create(username, email);
        EXPECT_EQ(created.username, username);
        EXPECT_EQ(created.email, email);
        EXPECT_EQ(created.points, StartingPoints);
        EXPECT_EQ(created.created, T0);
        EXPECT_FALSE(created.bot);

        auto byId = this->store->FindAccount(created.id);
        ASSERT_TRUE(byId.Ok());
        EXPECT_EQ(byId->username, username);
        EXPECT_EQ(byId->passwordHash, "$argon2id$v=19$m=65536,t=2,p=1$hash-of-" + username);
        std::string shouted = email;
        for (char& c : shouted) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        auto byEmail = this->store->FindAccountByEmail(shouted);
        ASSERT_TRUE(byEmail.Ok()) << email;
        EXPECT_EQ(byEmail->id, created.id);
        auto byName = this->store->FindAccountByEmailOrUsername(username);
        ASSERT_TRUE(byName.Ok()) << username;
        EXPECT_EQ(byName->id, created.id);
    }
    // Five rows for five cases: the table outlived the name that holds a DROP statement, and no
    // creation added a second row.
    EXPECT_EQ(this->Names(this->store->Leaderboard(10, BotAccounts::Include)).size(), cases.size());
    EXPECT_EQ(this->store->FindAccountByUsername("ROBERT'); drop table ACCOUNTS;--")->email,
              "bobby@example.com");
    EXPECT_EQ(this->store->FindAccountByEmailOrUsername("QUOTE.MARK@example.COM")->username, "say \"hi\" $1");
    // Non-ASCII letters are compared exactly: only ASCII letters fold.
    EXPECT_EQ(this->store->FindAccountByUsername("zoË ørsted").Error(), StoreError::NotFound);
    // As a pattern this would match any of the five names; as plain text it matches none.
    EXPECT_EQ(this->store->FindAccountByUsername("%").Error(), StoreError::NotFound);
}

// Nemo holds an address, a name and a provider identity, and each case clashes with exactly one of
// them. The error must say which, so the two other values of a case are kept new.
TYPED_TEST(StoreTest, UniquenessIsCaseInsensitiveAndAFailedCreateLeavesNothing) {
    NewAccount first;
    first.username = "Nemo";
    first.email = "nemo@nautilus.sea";
    first.identity = ProviderIdentity{"google", "subject-1"};
    ASSERT_TRUE(this->store->CreateAccount(first, T0).Ok());

    // The accounts below are filled by position, with the address before the name. Swapping the
    // two still compiles, as both are strings.
    struct Case {
        const char* what;
        NewAccount account;
        StoreError expected;
    };
    const std::vector<Case> cases = {
        {"same e-mail in capitals",
         {"NEMO@Nautilus.SEA", "Other1", "", 0, false, {}},
         StoreError::EmailTaken},
        {"same name in capitals", {"other2@sea", "nEMO", "", 0, false, {}}, StoreError::UsernameTaken},
        {"same identity",
         {"other3@sea", "Other3", "", 0, false, ProviderIdentity{"google", "subject-1"}},
         StoreError::IdentityTaken},
    };
    for (const Case& c : cases) {
        // The result is read for its error alone, since each of these creations has to fail.
        auto created = this->store->CreateAccount(c.account, T0);
        EXPECT_EQ(created.Error(), c.expected) << c.what << ": " << StoreErrorName(created.Error());
        // The account row inserted before the identity clashed is rolled back with it.
        EXPECT_EQ(this->store->FindAccountByUsername(c.account.username).Error() == StoreError::NotFound,
                  c.expected != StoreError::UsernameTaken)
            << c.what;
    }
    // The same subject at another provider is another identity; accounts without e-mail do not clash.
    NewAccount apple{"", "Ned", "", 0, true, ProviderIdentity{"apple", "subject-1"}};
    NewAccount facebook{"", "Conseil", "", 0, true, ProviderIdentity{"facebook", "x"}};
    EXPECT_TRUE(this->store->CreateAccount(apple, T0).Ok());
    EXPECT_TRUE(this->store->CreateAccount(facebook, T0).Ok());
    EXPECT_EQ(this->store->FindAccountByIdentity({"apple", "subject-1"})->username, "Ned");
    EXPECT_EQ(this->store->FindAccountByIdentity({"google", "subject-1"})->username, "Nemo");
    EXPECT_EQ(this->store->FindAccountByIdentity({"google", "subject-2"}).Error(), StoreError::NotFound);
}

// Changes are written through separate calls and then read back together through the identity just
// added, which also shows that the identity leads to the right account.
TYPED_TEST(StoreTest, AccountFieldsChangeAndMissingAccountsAreNotFound) {
    const Account nemo = this->Create("Nemo", "nemo@sea");
    ASSERT_TRUE(this->store->SetPasswordHash(nemo.id, "new-hash").Ok());
    ASSERT_TRUE(this->store->SetAvatar(nemo.id, 7).Ok());
    ASSERT_TRUE(this->store->SetActivated(nemo.id, true).Ok());
    ASSERT_TRUE(this->store->AddIdentity(nemo.id, {"dev", "nemo"}).Ok());
    // An identity can be added once, even to the account that already holds it; the second try is
    // an error and not a silent success.
    EXPECT_EQ(this->store->AddIdentity(nemo.id, {"dev", "nemo"}).Error(), StoreError::IdentityTaken);

    const Account changed = *this->store->FindAccountByIdentity({"dev", "nemo"});
    EXPECT_EQ(changed.passwordHash, "new-hash");
    EXPECT_EQ(changed.avatar, 7);
    EXPECT_TRUE(changed.activated);

    // Well above the one id this fresh database has issued, so no row can have it. Each changing
    // call has to report that, as an update that touches no row is no error in SQL itself.
    const AccountId missing = nemo.id + 1000;
    EXPECT_EQ(this->store->FindAccount(missing).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->SetPasswordHash(missing, "x").Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->SetAvatar(missing, 1).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->SetActivated(missing, true).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->AddIdentity(missing, {"dev", "ghost"}).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->DeleteAccount(missing).Error(), StoreError::NotFound);
    // A text with a NUL byte is refused rather than cut short.
    EXPECT_EQ(this->store->FindAccountByUsername(std::string("Nemo\0x", 6)).Error(), StoreError::Conflict);
}

// Nemo gets one row of each kind that refers to an account, and the friend link is made both ways.
// Ned's link to Nemo belongs to an account that stays, so it has to go by the friend's side of the
// link.
TYPED_TEST(StoreTest, DeletingAnAccountTakesItsSessionsTokensIdentitiesAndFriendLinks) {
    const Account nemo = this->Create("Nemo", "nemo@sea");
    const Account ned = this->Create("Ned", "ned@sea");
    ASSERT_TRUE(this->store->AddIdentity(nemo.id, {"google", "n"}).Ok());
    ASSERT_TRUE(this->store->AddFriend(nemo.id, ned.id).Ok());
    ASSERT_TRUE(this->store->AddFriend(ned.id, nemo.id).Ok());
    ASSERT_TRUE(this->store->CreateSession({"digest-nemo", nemo.id, T0, T0 + 1h}).Ok());
    ASSERT_TRUE(this->store->CreateResetToken("reset-nemo", nemo.id, T0 + 1h).Ok());

    ASSERT_TRUE(this->store->DeleteAccount(nemo.id).Ok());

    EXPECT_EQ(this->store->FindAccount(nemo.id).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindLiveSession("digest-nemo", T0).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindResetToken("reset-nemo", T0).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindAccountByIdentity({"google", "n"}).Error(), StoreError::NotFound);
    // Ned is still there with an empty list; his link did not survive as a pointer to a missing
    // account.
    EXPECT_TRUE(this->Names(this->store->Friends(ned.id)).empty());
    // The name and address are free again.
    EXPECT_NE(this->Create("NEMO", "Nemo@Sea").id, 0);
}

// ---- Friends and listings

TYPED_TEST(StoreTest, FriendsAreOneWayOrderedByNameAndAddedOnce) {
    // The names are chosen for the ordering check. By byte value "Zed" comes before "amy", and it
    // is also added first, so the expected order can only come from comparing without regard to
    // case.
    const Account me = this->Create("me");
    const Account zed = this->Create("Zed");
    const Account amy = this->Create("amy");
    ASSERT_TRUE(this->store->AddFriend(me.id, zed.id).Ok());
    ASSERT_TRUE(this->store->AddFriend(me.id, amy.id).Ok());
    ASSERT_TRUE(this->store->AddFriend(me.id, amy.id).Ok()); // again: still once
    EXPECT_EQ(this->Names(this->store->Friends(me.id)), (std::vector<std::string>{"amy", "Zed"}));
    EXPECT_TRUE(this->Names(this->store->Friends(zed.id)).empty());

    // An account that exists but may not be added, oneself, is a conflict; an id that no account
    // has is not found.
    EXPECT_EQ(this->store->AddFriend(me.id, me.id).Error(), StoreError::Conflict);
    EXPECT_EQ(this->store->AddFriend(me.id, zed.id + 100).Error(), StoreError::NotFound);
    ASSERT_TRUE(this->store->RemoveFriend(me.id, zed.id).Ok());
    // Unlike adding, removing is not repeatable: the second removal finds no link and says so.
    EXPECT_EQ(this->store->RemoveFriend(me.id, zed.id).Error(), StoreError::NotFound);
    EXPECT_EQ(this->Names(this->store->Friends(me.id)), std::vector<std::string>{"amy"});
}

// Five accounts, one of them a bot, are moved apart by recorded matches, with one tie left in so
// that the second sort key is tested too.
TYPED_TEST(StoreTest, LeaderboardOrdersByPointsThenAgeAndCanLeaveBotsOut) {
    // Points are moved the way matches move them.
    const Account a = this->Create("a"), b = this->Create("b"), c = this->Create("c"), d = this->Create("d");
    auto bots = this->store->EnsureBots(1, T0);
    ASSERT_TRUE(bots.Ok());
    const AccountId bot = bots->front().id;
    // Without a rule, the store adds the difference between the points after and before to what it
    // holds. That is why 1000 can be given as the starting value each time: a goes from 1000 to
    // 950 and then to 930, not to 980. No winner is set, as the points follow the seats.
    auto move = [&](AccountId winner, AccountId loser, int points) {
        MatchRecord match;
        match.players = {winner, loser};
        match.pointsBefore = {1000, 1000};
        match.pointsAfter = {1000 + points, 1000 - points};
        match.result = "sunk";
        ASSERT_TRUE(this->store->RecordMatch(match).Ok());
    };
    move(bot, a.id, 50);  // bot 1050, a 950
    move(d.id, c.id, 20); // d 1020, c 980
    move(b.id, a.id, 20); // b 1020 ties with d and is older; a 930

    EXPECT_EQ(this->Names(this->store->Leaderboard(10, BotAccounts::Include)),
              (std::vector<std::string>{"Bot 1", "b", "d", "c", "a"}));
    // Bots are left out before the limit is applied. Cutting the list to two first would take "Bot
    // 1" and "b" and leave a single name.
    EXPECT_EQ(this->Names(this->store->Leaderboard(2, BotAccounts::Exclude)),
              (std::vector<std::string>{"b", "d"}));
    EXPECT_TRUE(this->Names(this->store->Leaderboard(0, BotAccounts::Include)).empty());
}

// The names come in pairs that differ where a wildcard would matter. Read as a pattern, "n_n"
// would also find CaptainXNemo, and "0%o" would also find 5000off.
TYPED_TEST(StoreTest, SearchFindsNamePartsAndExactAddressesWithWildcardsAsPlainCharacters) {
    this->Create("Captain_Nemo", "nemo@nautilus.sea");
    this->Create("CaptainXNemo", "x@sea");
    this->Create("50%off", "deal@sea");
    this->Create("5000off", "other@sea");
    this->Create("Ned Land", "harpoon@sea");
    this->store->EnsureBots(1, T0);

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"captain", {"Captain_Nemo", "CaptainXNemo"}},
        {"n_n", {"Captain_Nemo"}},
        {"0%o", {"50%off"}},
        {"HARPOON@sea", {"Ned Land"}},
        {"harpoon", {}}, // an address matches only as a whole
        {"bot", {}},     // bots are left out here
        {"'", {}},
    };
    // Bots are excluded in this loop, so the case "bot" expects nobody although "Bot 1" exists;
    // the check after the loop finds it once bots are included.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(this->Names(this->store->SearchUsers(text, 10, BotAccounts::Exclude)), expected) << text;
    }
    EXPECT_EQ(this->Names(this->store->SearchUsers("bot", 10, BotAccounts::Include)),
              std::vector<std::string>{"Bot 1"});
    // Three names contain an "a" (the two captains and Ned Land), so the limit of two does cut the
    // list.
    EXPECT_EQ(this->Names(this->store->SearchUsers("a", 2, BotAccounts::Exclude)).size(), 2u);
    // An empty text is contained in any name, yet it finds nobody; a blank search must not list
    // the accounts.
    EXPECT_TRUE(this->Names(this->store->SearchUsers("", 10, BotAccounts::Include)).empty());
}

// ---- Sessions and reset tokens

TYPED_TEST(StoreTest, SessionsLiveUntilTheirExpiryAndRetireOneOthersOrAll) {
    // Two accounts are needed: the calls that end several sessions at once must stop at the
    // account they are given.
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    // A session is given by position as digest, account, creation and expiry. The checks on s1
    // further down read the last three back.
    for (const char* digest : {"s1", "s2", "s3"}) {
        ASSERT_TRUE(this->store->CreateSession({digest, nemo.id, T0, T0 + 1h}).Ok());
    }
    ASSERT_TRUE(this->store->CreateSession({"ned", ned.id, T0, T0 + 1h}).Ok());
    // A digest is unique across accounts, so Ned cannot take over the one that signs Nemo in.
    EXPECT_EQ(this->store->CreateSession({"s1", ned.id, T0, T0 + 1h}).Error(), StoreError::Conflict);
    EXPECT_EQ(this->store->CreateSession({"orphan", ned.id + 100, T0, T0 + 1h}).Error(),
              StoreError::NotFound);

    // A session is live up to its expiry but not at it: found at 59 minutes, gone at exactly one
    // hour.
    auto found = this->store->FindLiveSession("s1", T0 + 59min);
    ASSERT_TRUE(found.Ok());
    EXPECT_EQ(found->account, nemo.id);
    EXPECT_EQ(found->created, T0);
    EXPECT_EQ(found->expires, T0 + 1h);
    EXPECT_EQ(this->store->FindLiveSession("s1", T0 + 1h).Error(),
              StoreError::NotFound); // expired at the second

    // The time passed is the new expiry itself, not an amount to add. At 90 minutes the session is
    // live only because of this call, as its first expiry was at 60.
    ASSERT_TRUE(this->store->TouchSession("s1", T0 + 2h).Ok()); // slides, also once past its end
    EXPECT_TRUE(this->store->FindLiveSession("s1", T0 + 90min).Ok());
    EXPECT_EQ(this->store->TouchSession("unknown", T0 + 2h).Error(), StoreError::NotFound);

    ASSERT_TRUE(this->store->RetireSession("s3").Ok());
    EXPECT_EQ(this->store->RetireSession("s3").Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindLiveSession("s3", T0).Error(), StoreError::NotFound);

    // A session newer than s1 joins s2, so that retiring the others has to remove sessions on both
    // sides of the one kept. s3 is already gone and would prove nothing.
    ASSERT_TRUE(this->store->CreateSession({"s4", nemo.id, T0, T0 + 1h}).Ok());
    ASSERT_TRUE(this->store->RetireOtherSessions(nemo.id, "s1").Ok());
    EXPECT_TRUE(this->store->FindLiveSession("s1", T0).Ok());
    EXPECT_EQ(this->store->FindLiveSession("s2", T0).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindLiveSession("s4", T0).Error(), StoreError::NotFound);

    ASSERT_TRUE(this->store->RetireAllSessions(nemo.id).Ok());
    EXPECT_EQ(this->store->FindLiveSession("s1", T0).Error(), StoreError::NotFound);
    EXPECT_TRUE(this->store->FindLiveSession("ned", T0).Ok()); // another account's session stays
}

// Both tokens expire together, but t1 is used in time and t2 is tried too late. The two sessions
// expire before and after the moment of the purge, so each kind of outcome is present once.
TYPED_TEST(StoreTest, ResetTokensWorkOnceAndExpireAndPurgeRemovesWhatExpired) {
    const Account nemo = this->Create("Nemo");
    ASSERT_TRUE(this->store->CreateResetToken("t1", nemo.id, T0 + 1h).Ok());
    ASSERT_TRUE(this->store->CreateResetToken("t2", nemo.id, T0 + 1h).Ok());
    ASSERT_TRUE(this->store->CreateSession({"old", nemo.id, T0, T0 + 10min}).Ok());
    ASSERT_TRUE(this->store->CreateSession({"new", nemo.id, T0, T0 + 2h}).Ok());

    EXPECT_EQ(*this->store->FindResetToken("t1", T0), nemo.id); // looking does not use it up
    EXPECT_EQ(*this->store->ConsumeResetToken("t1", T0), nemo.id);
    EXPECT_EQ(this->store->ConsumeResetToken("t1", T0).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindResetToken("t1", T0).Error(), StoreError::NotFound);
    // Expiry is exclusive here as it is for sessions: at T0 + 1h the token no longer works. The
    // failed use leaves its row in place, and the purge below still counts it.
    EXPECT_EQ(this->store->ConsumeResetToken("t2", T0 + 1h).Error(), StoreError::NotFound); // expired

    // The purge takes the same moment at which t2 was refused, so an entry that has just stopped
    // working can be removed at once. t1 adds nothing to the count because it was used up before.
    auto purged = this->store->PurgeExpired(T0 + 1h);
    ASSERT_TRUE(purged.Ok());
    EXPECT_EQ(*purged, 2); // t2 and "old"
    EXPECT_TRUE(this->store->FindLiveSession("new", T0 + 1h).Ok());
}

// Looking for the token and using it up must be one step in the database. If they were two,
// several threads could find the token before the first of them removed it, and one reset link
// would set several passwords.
TYPED_TEST(StoreTest, ConcurrentUsesOfOneResetTokenSucceedOnce) {
    const Account nemo = this->Create("Nemo");
    ASSERT_TRUE(this->store->CreateResetToken("once", nemo.id, T0 + 1h).Ok());
    std::atomic<int> successes{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (this->store->ConsumeResetToken("once", T0).Ok()) {
                ++successes;
            }
        });
    }
    // The count is checked after the threads have ended, since before that another success could
    // still come.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(successes.load(), 1);
}

// The store keeps digests, and the caller turns a token into its digest before each call. Whoever
// reads the files then holds values that do not sign in, because a digest cannot be turned back
// into its token.
TYPED_TEST(StoreTest, ACopyOfTheDatabaseHoldsNoLiveSessionOrResetString) {
    const Account nemo = this->Create("Nemo");
    const std::string session = NewRandomToken();
    const std::string reset = NewRandomToken();
    ASSERT_TRUE(this->store->CreateSession({TokenDigest(session), nemo.id, T0, T0 + 24h}).Ok());
    ASSERT_TRUE(this->store->CreateResetToken(TokenDigest(reset), nemo.id, T0 + 1h).Ok());
    // The lookup by digest must work before the files are searched; otherwise the absence of the
    // token could just mean that nothing was stored.
    ASSERT_EQ(this->store->FindLiveSession(TokenDigest(session), T0)->account, nemo.id);

    std::string everything;
    // Reads the backend's files as raw bytes while the store is still open. The write-ahead log is
    // among them, so a token that was written there and nowhere else would be found too.
    for (const auto& file : this->backend.Files()) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(std::filesystem::file_size(file), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        everything += bytes;
    }
    // The digests are there (so the scan saw the data), the strings that sign in are not.
    EXPECT_NE(everything.find(TokenDigest(session)), std::string::npos);
    // The tokens are random, so a match could not come from other data by chance; it would mean
    // that the token itself was written.
    EXPECT_EQ(everything.find(session), std::string::npos);
    EXPECT_EQ(everything.find(reset), std::string::npos);
}

// ---- Devices, bots, matches

TYPED_TEST(StoreTest, DevicesKeepTheirIssuedIdAndFirstSightingAcrossRegistrations) {
    // The details hold a quote and a comment sign, which would end the statement early if they
    // were pasted into it.
    auto first = this->store->RegisterDevice("device-A", "1.0.0", "model=Phone'--", T0);
    ASSERT_TRUE(first.Ok()) << first.Detail();
    // The second registration with the same key updates the row: version, details and last
    // sighting change, while id and first sighting stay. A new row would give the device another
    // id.
    auto again = this->store->RegisterDevice("device-A", "1.2.0", "model=Phone 2", T0 + 1h);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->firstSeen, T0);
    EXPECT_EQ(again->lastSeen, T0 + 1h);
    EXPECT_EQ(again->version, "1.2.0");
    EXPECT_EQ(again->details, "model=Phone 2");
    auto other = this->store->RegisterDevice("device-B", "1.0.0", "", T0);
    ASSERT_TRUE(other.Ok());
    EXPECT_NE(other->id, first->id);
    EXPECT_EQ(this->store->FindDevice("device-A")->version, "1.2.0");
    EXPECT_EQ(this->store->FindDevice("device-C").Error(), StoreError::NotFound);
    // Devices last seen before the given time go; device-A was seen an hour later.
    EXPECT_EQ(*this->store->PurgeDevices(T0 + 1min), 1);
    EXPECT_EQ(this->store->FindDevice("device-B").Error(), StoreError::NotFound);
    EXPECT_TRUE(this->store->FindDevice("device-A"));
}

// The number passed is how many bots there should be in total, not how many to add, so a server
// can ask for them at each start without the number growing.
TYPED_TEST(StoreTest, EnsureBotsMakesFlaggedBotsOnceAndStepsAroundTakenNames) {
    this->Create("bot 2"); // a person holds the second bot's name
    auto bots = this->store->EnsureBots(2, T0);
    ASSERT_TRUE(bots.Ok()) << bots.Detail();
    // "bot 2" and "Bot 2" are the same name to the store, so the second bot takes the next free
    // number.
    EXPECT_EQ(this->Names(bots), (std::vector<std::string>{"Bot 1", "Bot 3"}));
    for (const Account& bot : *bots) {
        EXPECT_TRUE(bot.bot);
        EXPECT_TRUE(bot.activated);
        // A bot has no password hash, in contrast to the accounts that Create makes.
        EXPECT_TRUE(bot.passwordHash.empty());
    }
    auto same = this->store->EnsureBots(2, T0);
    EXPECT_EQ(same->front().id, bots->front().id);
    // Asking for three keeps the two that exist and makes one more, again passing over the number
    // a person holds.
    EXPECT_EQ(this->Names(this->store->EnsureBots(3, T0)),
              (std::vector<std::string>{"Bot 1", "Bot 3", "Bot 4"}));
    // The lookup ignores case and so finds the person's "bot 2", which must not have been turned
    // into a bot.
    EXPECT_FALSE(this->store->FindAccountByUsername("Bot 2")->bot);
}

TYPED_TEST(StoreTest, RecentMatchesAreAPlayersOwnLatestFirstWithTheirShotCounts) {
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    const Account ann = this->Create("Ann");
    // Records a match with the given end and number of shots. The shots keep their default values,
    // since this test looks at how many there are. A failure is noted and answered with 0, so the
    // listing check then fails as well.
    const auto record = [&](AccountId a, AccountId b, StoreTime ended, int shots) {
        MatchRecord match;
        match.players = {a, b};
        match.result = "sunk";
        match.started = T0;
        match.ended = ended;
        match.shots.resize(static_cast<std::size_t>(shots));
        const auto id = this->store->RecordMatch(match);
        EXPECT_TRUE(id.Ok()) << id.Detail();
        return id ? *id : 0;
    };
    const auto first = record(nemo.id, ned.id, T0 + 1min, 3);
    const auto other = record(ned.id, ann.id, T0 + 2min, 1);
    // This match and the next end in the same second, so the end time cannot order them; the one
    // recorded later is expected first. Nemo sits in seat 1 here, which shows that both seats are
    // searched.
    const auto sameSecond = record(ned.id, nemo.id, T0 + 3min, 0);
    const auto latest = record(nemo.id, ann.id, T0 + 3min, 7);

    const auto recent = this->store->RecentMatches(nemo.id, 10);
    ASSERT_TRUE(recent.Ok()) << recent.Detail();
    std::vector<std::pair<MatchId, int>> listed;
    // A listing gives the shot count beside the record and leaves the record's own shots empty;
    // whoever needs the shots asks for the match with FindMatch.
    for (const auto& [match, shots] : *recent) {
        listed.emplace_back(match.id, shots);
        EXPECT_TRUE(match.shots.empty());
    }
    EXPECT_EQ(listed, (std::vector<std::pair<MatchId, int>>{{latest, 7}, {sameSecond, 0}, {first, 3}}))
        << "Ned's match with Ann (" << other << ") is not Nemo's";
    EXPECT_EQ(this->store->RecentMatches(nemo.id, 2)->size(), 2u);
    // An account that does not exist has an empty history, which is a success and not NotFound.
    EXPECT_TRUE(this->store->RecentMatches(nemo.id + 100, 10)->empty());
}

// Writes one full match and reads it back in parts, then repeats it with an opponent who is gone,
// to show that a match is stored whole or not at all.
TYPED_TEST(StoreTest, RecordMatchMovesBothPlayersPointsAndStoresTheShotsInOrder) {
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    MatchRecord match;
    match.players = {nemo.id, ned.id};
    match.fleets = {"2 0 0 1 3 0 2 1 4 0 4 1 5 0 6 1", "2 9 0 0 3 8 1 0 4 7 2 0 5 6 3 0"};
    match.result = "sunk";
    match.winner = 0;
    match.pointsBefore = {1000, 1000};
    match.pointsAfter = {1016, 984};
    match.started = T0;
    match.ended = T0 + 5min;
    // The fields of a shot are seat, x, y, hit, sunk, automatic and time since the start. The
    // second shot is thus an automatic hit by seat 1 at 31 seconds, and the third sinks a ship at
    // 33.
    match.shots = {{0, 0, 0, false, false, false, 1200ms},
                   {1, 9, 9, true, false, true, 31000ms},
                   {0, 5, 5, true, true, false, 33000ms}};

    auto id = this->store->RecordMatch(match);
    ASSERT_TRUE(id.Ok()) << id.Detail();
    // The stored points were 1000, so adding the difference of 16 gives 1016; the loser gets the
    // difference of -16.
    EXPECT_EQ(this->store->FindAccount(nemo.id)->points, 1016);
    EXPECT_EQ(this->store->FindAccount(ned.id)->points, 984);

    auto stored = this->store->FindMatch(*id);
    ASSERT_TRUE(stored.Ok());
    EXPECT_EQ(stored->players, match.players);
    EXPECT_EQ(stored->fleets, match.fleets);
    EXPECT_EQ(stored->result, "sunk");
    EXPECT_EQ(stored->winner, 0);
    EXPECT_EQ(stored->pointsAfter, match.pointsAfter);
    EXPECT_EQ(stored->ended, T0 + 5min);
    ASSERT_EQ(stored->shots.size(), 3u);
    EXPECT_EQ(stored->shots[1].x, 9);
    EXPECT_TRUE(stored->shots[1].automatic);
    EXPECT_TRUE(stored->shots[2].sunk);
    EXPECT_EQ(stored->shots[2].sinceStart, 33000ms);
    EXPECT_EQ(this->store->FindMatch(*id + 1).Error(), StoreError::NotFound);

    // A match without winner against a deleted account changes nothing at all.
    ASSERT_TRUE(this->store->DeleteAccount(ned.id).Ok());
    match.winner.reset();
    // These values would give Nemo another 100 points, so 1116 would show that his half of the
    // refused match was written. He must stay at 1016.
    match.pointsAfter = {1100, 900};
    EXPECT_EQ(this->store->RecordMatch(match).Error(), StoreError::NotFound);
    EXPECT_EQ(this->store->FindAccount(nemo.id)->points, 1016);
}

// The rule sees the points as stored when the match is written, not as the caller read them, and
// how often the same two accounts met in the day before; the record keeps what was read and written.
TYPED_TEST(StoreTest, RecordMatchRatesFromTheStoredPointsAndCountsThePairsMatchesOfTheLastDay) {
    // Nell exists so that Nemo's points can change in a match that does not count towards the pair
    // of Nemo and Ned.
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    const Account nell = this->Create("Nell");
    MatchRecord elsewhere; // Nemo gains 100 points in a match that another server process records
    elsewhere.players = {nemo.id, nell.id};
    elsewhere.pointsBefore = {1000, 1000};
    elsewhere.pointsAfter = {1100, 900};
    elsewhere.result = "sunk";
    elsewhere.started = elsewhere.ended = T0;
    ASSERT_TRUE(this->store->RecordMatch(elsewhere).Ok());

    std::vector<std::pair<std::array<int, 2>, int>> seen;
    // Keeps what the store passes in and moves ten points from seat 1 to seat 0. The rule gets the
    // points in seat order, so it needs no knowledge of which account sits where.
    const MatchPointsRule rule = [&](const std::array<int, 2>& stored, int earlier) {
        seen.emplace_back(stored, earlier);
        return std::array<int, 2>{stored[0] + 10, stored[1] - 10};
    };
    struct Case {
        std::array<AccountId, 2> players;
        std::chrono::minutes ended;
        int earlier;
    };
    // The count covers the 24 hours before a match's own end. For the last case that span starts
    // at 15 minutes, so the matches at 5 and 10 minutes have dropped out and the one at 20
    // remains.
    const Case cases[] = {
        {{nemo.id, ned.id}, 5min, 0},
        {{ned.id, nemo.id}, 10min, 1}, // the seats swapped: the same pair
        {{nemo.id, ned.id}, 20min, 2},
        {{nemo.id, ned.id}, 24h + 15min, 1}, // only the one ended at 20 min lies within the day
    };
    for (const auto& c : cases) {
        MatchRecord match;
        match.players = c.players;
        match.pointsBefore = {1000, 1000}; // what the caller once read: stale
        match.result = "sunk";
        match.started = T0;
        match.ended = T0 + c.ended;
        // Read just before the match is written, in the order of its seats, so that the comparison
        // also holds for the case with the seats swapped.
        const auto before = std::array<int, 2>{this->store->FindAccount(c.players[0])->points,
                                               this->store->FindAccount(c.players[1])->points};
        const auto id = this->store->RecordMatch(match, rule);
        ASSERT_TRUE(id.Ok()) << id.Detail();
        EXPECT_EQ(seen.back().first, before);
        EXPECT_EQ(seen.back().second, c.earlier) << c.ended.count();
        // The store writes into the caller's record: the stale 1000s are replaced by the points it
        // found, and the points after are those the rule answered. The caller can show these
        // without reading the accounts again.
        EXPECT_EQ(match.pointsBefore, before);
        EXPECT_EQ(match.pointsAfter, (std::array<int, 2>{before[0] + 10, before[1] - 10}));
        EXPECT_EQ(this->store->FindMatch(*id)->pointsBefore, before);
    }
    // Nemo's 1100 comes from the match with Nell. Had the first call used the caller's 1000, the
    // rule would have seen two equal numbers.
    EXPECT_EQ(seen.front().first, (std::array<int, 2>{1100, 1000}));
    // The -10 is the second case, in which Nemo sat in seat 1.
    EXPECT_EQ(this->store->FindAccount(nemo.id)->points, 1100 + 10 - 10 + 10 + 10);
}

// A batch is written as the matches one after the other would be: each starts from the points the
// ones before it left and counts them among the pair's matches of the day; the shots of a long match
// all land in order; a match with a deleted player fails alone.
TYPED_TEST(StoreTest, RecordMatchesWritesABatchAsOneMatchAfterAnother) {
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    // Created and then deleted, so the id is one the store really issued and not an invented
    // number.
    const Account gone = this->Create("Gone");
    ASSERT_TRUE(this->store->DeleteAccount(gone.id).Ok());
    std::vector<std::pair<std::array<int, 2>, int>> seen;
    const MatchPointsRule rule = [&](const std::array<int, 2>& stored, int earlier) {
        seen.emplace_back(stored, earlier);
        return std::array<int, 2>{stored[0] + 10, stored[1] - 10};
    };
    // Builds a match whose shots differ from their neighbours: seat, x, y and flags follow
    // different cycles and the time grows by 100 ms. Shot 122 is seat 0 at (2, 2) after 12200 ms.
    // Shots stored out of order or lost between two statements therefore show up in the
    // comparison.
    const auto Match = [](AccountId first, AccountId second, std::size_t shots) {
        MatchRecord match;
        match.players = {first, second};
        match.result = "sunk";
        match.winner = 0;
        match.started = T0;
        match.ended = T0 + 5min;
        for (std::size_t i = 0; i < shots; ++i) {
            match.shots.push_back({static_cast<int>(i % 2), static_cast<int>(i % 10),
                                   static_cast<int>(i / 10 % 10), i % 3 == 0, false, i % 7 == 0,
                                   std::chrono::milliseconds(i * 100)});
        }
        return match;
    };
    std::vector<MatchWrite> batch;
    batch.push_back({Match(nemo.id, ned.id, 3), rule});
    batch.push_back({Match(nemo.id, gone.id, 4), rule});
    batch.push_back({Match(ned.id, nemo.id, 123), rule}); // more shots than one statement takes
    // Nothing is returned for the batch as a whole. Each entry receives its own result in stored
    // and its own updated record, so one failure does not hide the others' ids.
    this->store->RecordMatches(batch);

    ASSERT_TRUE(batch[0].stored.Ok()) << batch[0].stored.Detail();
    EXPECT_EQ(batch[1].stored.Error(), StoreError::NotFound);
    ASSERT_TRUE(batch[2].stored.Ok()) << batch[2].stored.Detail();
    ASSERT_EQ(seen.size(), 2u) << "the rule is not asked for a match that cannot be stored";
    EXPECT_EQ(seen[0], (std::pair<std::array<int, 2>, int>{{1000, 1000}, 0}));
    // The first match left Nemo at 1010 and Ned at 990, and Ned now has seat 0. The count is 1
    // although both matches end at the same moment: an earlier entry of the batch counts even with
    // an equal end time.
    EXPECT_EQ(seen[1], (std::pair<std::array<int, 2>, int>{{990, 1010}, 1}));
    EXPECT_EQ(batch[2].record.pointsBefore, (std::array<int, 2>{990, 1010}));
    EXPECT_EQ(batch[2].record.pointsAfter, (std::array<int, 2>{1000, 1000}));
    // Ten points won in the first match and ten lost in the third; the second match, which failed,
    // must not have given him any.
    EXPECT_EQ(this->store->FindAccount(nemo.id)->points, 1000);
    const auto stored = this->store->FindMatch(*batch[2].stored);
    ASSERT_TRUE(stored.Ok());
    ASSERT_EQ(stored->shots.size(), 123u);
    // Compares by position, so the shots must come back in the order they were played and not
    // merely be present.
    for (std::size_t i = 0; i < 123; ++i) {
        const auto& want = batch[2].record.shots[i];
        const auto& got = stored->shots[i];
        EXPECT_TRUE(got.shooter == want.shooter && got.x == want.x && got.y == want.y &&
                    got.hit == want.hit && got.automatic == want.automatic &&
                    got.sinceStart == want.sinceStart)
            << "shot " << i;
    }
    // The first match still has its own three shots; none of the long match's shots were filed
    // under it.
    EXPECT_EQ(this->store->FindMatch(*batch[0].stored)->shots.size(), 3u);
}

// A batch of more players than one statement lists (150) is read in parts; a match between players
// of two parts counts once among its pair's matches of the day.
TYPED_TEST(StoreTest, ABatchOfManyPlayersCountsEachEarlierMatchOnce) {
    // The players are paired from the outside in, so each plays once per round and the two of a
    // pair mostly stand far apart in the list.
    std::vector<AccountId> players;
    for (int i = 0; i < 150; ++i) {
        players.push_back(this->Create("P" + std::to_string(i)).id);
    }
    std::vector<int> earlier;
    const MatchPointsRule rule = [&](const std::array<int, 2>& stored, int pairMatches) {
        earlier.push_back(pairMatches);
        return std::array<int, 2>{stored[0] + 1, stored[1] - 1};
    };
    // The first round gives each pair one match, and the second, a minute later, has to find
    // exactly that one. Found once from each player's side and added up, it would count as 2.
    for (int round = 0; round < 2; ++round) {
        std::vector<MatchWrite> batch;
        for (std::size_t i = 0; i < 75; ++i) {
            MatchRecord match;
            match.players = {players[i], players[149 - i]};
            match.result = "sunk";
            match.started = T0;
            match.ended = T0 + std::chrono::minutes(round);
            batch.push_back({match, rule});
        }
        this->store->RecordMatches(batch);
        for (const auto& write : batch) {
            ASSERT_TRUE(write.stored.Ok()) << write.stored.Detail();
        }
    }
    // Must hold before the next two checks, which step 75 entries into the list and would run past
    // its end if the rule had been called less often.
    ASSERT_EQ(earlier.size(), 150u);
    // The rule ran for the whole first round before the second began, so the first 75 entries
    // belong to round one.
    EXPECT_EQ(std::count(earlier.begin(), earlier.begin() + 75, 0), 75);
    EXPECT_EQ(std::count(earlier.begin() + 75, earlier.end(), 1), 75);
    // Two matches at one point each: the player in seat 0 ends at 1002 and the one in seat 1 at
    // 998.
    EXPECT_EQ(this->store->FindAccount(players[0])->points, 1002);
    EXPECT_EQ(this->store->FindAccount(players[149])->points, 998);
}

// Batches on several threads over the same players, seated either way round, wait for each other
// without a deadlock (which PostgreSQL would break by failing a transaction) and every point lands.
TYPED_TEST(StoreTest, ConcurrentBatchesOverTheSamePlayersAllLand) {
    const Account a = this->Create("Anna");
    const Account b = this->Create("Bert");
    const Account c = this->Create("Cleo");
    const Account d = this->Create("Dora");
    constexpr int Threads = 4;
    constexpr int Batches = 10;
    // The two seats move by different amounts, so the total does not cancel out: a lost update or
    // a pair of swapped seats leaves a sum that the final check does not accept.
    const MatchPointsRule rule = [](const std::array<int, 2>& stored, int) {
        return std::array<int, 2>{stored[0] + 2, stored[1] - 1};
    };
    // Half the threads write (a, b) then (c, d), the others (d, c) then (b, a): holding each match's
    // players as its turn comes would hold a and b while waiting for c, and c and d while waiting for a.
    const std::array<std::array<std::array<AccountId, 2>, 2>, 2> orders{
        {{{{a.id, b.id}, {c.id, d.id}}}, {{{d.id, c.id}, {b.id, a.id}}}}};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < Batches; ++i) {
                std::vector<MatchWrite> batch;
                for (const auto& players : orders[static_cast<std::size_t>(t % 2)]) {
                    MatchRecord match;
                    match.players = players;
                    match.result = "sunk";
                    batch.push_back({match, rule});
                }
                // The entries are checked one by one afterwards, because a transaction that failed
                // would be reported in them and not by this call.
                this->store->RecordMatches(batch);
                for (const auto& write : batch) {
                    failures += write.stored.Ok() ? 0 : 1;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Checked before the points, so that a refused match is told apart from one that was accepted
    // but whose points were lost.
    EXPECT_EQ(failures.load(), 0);
    // Each player: 20 matches in seat 0 (+2) and 20 in seat 1 (-1).
    for (const auto& player : {a, b, c, d}) {
        // Two of the four threads seat a player first and two seat them second, ten batches each,
        // which makes 20 matches per seat and 1000 + 40 - 20 = 1020 points.
        EXPECT_EQ(this->store->FindAccount(player.id)->points, 1000 + 20 * 2 - 20) << player.username;
    }
    // Each batch holds one match with Anna, so 4 * 10 are expected; the limit of 1000 is far above
    // that and cannot cut the list.
    EXPECT_EQ(this->store->RecentMatches(a.id, 1000)->size(), static_cast<std::size_t>(Threads * Batches));
}

// ---- Opening

TYPED_TEST(StoreTest, ReopeningKeepsTheDataAndTwoServersMayOpenTogether) {
    // Written through the fixture's store, so that the later lookup can show the data came from
    // the disk.
    const Account nemo = this->Create("Nemo", "nemo@sea");
    // Closes the first store, so that the two opened next start from a database nobody has open.
    // The member is null from here on and must not be used again in this test.
    this->store.reset();
    std::unique_ptr<SqlStore> first, second;
    // Each thread fills its own variable, and second is read only after the join, so no lock is
    // needed.
    std::thread other([&] { second = this->backend.Open(); });
    first = this->backend.Open();
    other.join();
    ASSERT_TRUE(first && second);
    // The version equals the number of migrations: opening an existing database, even twice at
    // once, neither repeats a step nor leaves one out.
    EXPECT_EQ(*first->SchemaVersion(), static_cast<int>(SqlSchema::Migrations().size()));
    EXPECT_EQ(second->FindAccountByEmail("nemo@sea")->id, nemo.id);
    // Both see each other's writes.
    const Account ned = *first->CreateAccount({"ned@sea", "Ned", "h", 0, false, {}}, T0);
    // The row was written through one store and is read through the other, as happens when two
    // servers share a database.
    EXPECT_EQ(second->FindAccountByUsername("ned")->id, ned.id);
}

// Here the points come without a rule, as a fixed before and after, and all threads give the same
// stale 1000. The store must add the differences of +3 and -2 inside the database; writing 1003
// and 998 as they stand would leave those values after 40 matches.
TYPED_TEST(StoreTest, PointsOfConcurrentMatchesAllLand) {
    const Account nemo = this->Create("Nemo");
    const Account ned = this->Create("Ned");
    constexpr int Threads = 4;
    constexpr int MatchesEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < MatchesEach; ++i) {
                MatchRecord match;
                match.players = {nemo.id, ned.id};
                match.pointsBefore = {1000, 1000};
                match.pointsAfter = {1003, 998};
                match.result = "sunk";
                // Failures are counted instead of asserted here, because a fatal assertion inside
                // a thread would end that thread's work but not the test.
                if (!this->store->RecordMatch(match).Ok()) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // Forty matches give Nemo 1120 and Ned 920. A smaller change would mean that two threads read
    // the same value and one overwrote the other's result.
    EXPECT_EQ(this->store->FindAccount(nemo.id)->points, 1000 + 3 * Threads * MatchesEach);
    EXPECT_EQ(this->store->FindAccount(ned.id)->points, 1000 - 2 * Threads * MatchesEach);
}

} // namespace
} // namespace bfs
