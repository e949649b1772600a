#pragma once

#include "server/account/AttemptLedger.h"
#include "server/account/IdentityProviders.h"
#include "server/account/PasswordHasher.h"
#include "server/account/RequestBudget.h"
#include "server/account/SignInBackoff.h"
#include "server/game/MatchTimers.h"
#include "server/http/HttpLimits.h"
#include "server/store/StoreRecords.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bfs {

// Everything the account service is configured with; the defaults suit local play.
struct AccountSettings {
    // Where it listens; port 0 lets the system pick one (tests).
    std::string host = "127.0.0.1";
    int port = 8443;
    // The certificate chain and private key it serves, PEM files.
    std::string certificateFile;
    std::string privateKeyFile;
    // The address at which users reach the service, used in the links of reset mails; empty for
    // "https://<host>:<port>".
    std::string publicUrl;

    MatchTimers timers;

    // Clients older than this version (dotted numbers) are asked to update; empty for none.
    std::string minimumClientVersion;
    // Where a newer client is found, sent with an update demand.
    std::string updateUrl;

    // How long a session lives after its last use.
    std::chrono::hours sessionLifetime{24 * 30};
    // How long a reset link works.
    std::chrono::minutes resetLifetime{60};
    // How often expired sessions and reset tokens are deleted from the store (and once at start).
    std::chrono::milliseconds purgeInterval{std::chrono::minutes(10)};
    // Rows of the leaderboard and most results of a user search.
    int leaderboardSize = 50;
    int searchLimit = 20;
    // Highest avatar index accepted.
    int maxAvatar = 99;

    // Argon2id's cost and how many hashes may run at once.
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive();
    int concurrentHashes = 2;

    // Failed sign-ins per account and client address together (these lock: an attempt too soon is
    // refused unchecked) and per client address (which gets more free failures, since several
    // people may share one). The account's failures from every address together only slow the
    // answer, by the wait they would call for, at most accountSlowdownMax, and for at most
    // slowedAtOnce requests at a time (the rest are answered at once), so that no stranger can keep
    // the owner out and no crowd of slowed requests takes every worker.
    SignInBackoff::Rules accountBackoff{};
    SignInBackoff::Rules addressBackoff{20, std::chrono::seconds(300), std::chrono::seconds(900)};
    std::chrono::milliseconds accountSlowdownMax{2000};
    int slowedAtOnce = 4;
    // How a slowed answer waits (a test may record the waits instead).
    std::function<void(std::chrono::milliseconds)> slowDown;

    // Device registrations per client address (several devices may share one) and per device
    // identifier; beyond them "Too many device registrations. Try again in N seconds."
    RequestBudget::Rules deviceAddressBudget{30, std::chrono::seconds(10)};
    RequestBudget::Rules deviceIdentifierBudget{3, std::chrono::seconds(60)};
    // Where the back-offs and budgets above keep their counts: null for this process's memory (one
    // process over SQLite), or a ledger in the PostgreSQL that several instances share, so that N
    // instances do not allow N times the attempts.
    std::shared_ptr<AttemptLedger> attempts;
    // Devices not seen for this long are deleted (with the expired sessions, at the same times).
    std::chrono::hours deviceRetention{24 * 180};

    // Provider sign-ins.
    IdentityProviders::Rules providers;

    // Reset mails go to files in this folder unless an SMTP relay is set.
    std::string outboxFolder;
    // An SMTP relay ("smtp://host:port" or "smtps://..."), the sender address, and optional login.
    std::string smtpUrl;
    std::string smtpFrom = "Brinefleet <no-reply@localhost>";
    std::string smtpUser;
    std::string smtpPassword;

    // Worker threads that run the paths; more than the hashes at once, so that requests without a
    // hash are not held up behind a burst of sign-ins. Connections hold no thread.
    int threads = 16;
    // How long a kept-alive connection may wait for its next request.
    int keepAliveSeconds = 5;
    // The deadlines of each connection (its idle limit is keepAliveSeconds) and the body limit.
    HttpLimits limits;
    // Proxies whose connections may start with a PROXY v2 header naming the client, whose address
    // then counts for the back-off, the limits and the log ("ADDR" or "ADDR/BITS").
    std::vector<std::string> trustedProxies;
    // Open connections at most; past it a new one closes the one idle the longest.
    std::size_t maxConnections = 10000;

    // Where the service writes its log lines; they never hold a password, session string, token or
    // form value.
    std::function<void(const std::string&)> log;
    // Whether an account is signed in to the game server now, for the friends list; without it
    // every friend reads as offline.
    std::function<bool(AccountId)> isOnline;
};

} // namespace bfs
