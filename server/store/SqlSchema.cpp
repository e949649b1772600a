/*
 * Holds the tables and indexes of the store as an ordered list of SQL scripts, plus the one table
 * that records how far a database has come. SqlStore::Migrate creates that table, reads the
 * highest version in it, passes each later script through ForDialect and runs it. Since a script's
 * place in the list is its version number, inserting, removing or reordering entries would make
 * existing databases skip or repeat steps.
 */
#include "server/store/SqlSchema.h"

namespace bfs::SqlSchema {

// IF NOT EXISTS lets each start run this again without harm. The table gains one row per applied
// migration, and an empty table counts as version 0.
const char* const VersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";

// The list is built on the first call and kept for the process, so the reference stays valid. Rows
// that reference accounts go with a deleted account, but matches.player0 and player1 carry no
// REFERENCES, so match history outlives its players and a writer must check for itself that they
// exist.
const std::vector<std::string>& Migrations() {
    // Booleans are INTEGER 0 or 1 and times are BIGINT seconds since 1970 in both databases, so the
    // same statements read and write them. Names and addresses are kept as given and, for the unique
    // indexes and lookups, in folded form (the *_key columns); a missing address is NULL, so any
    // number of accounts may lack one.
    static const std::vector<std::string> migrations = {
        // 1: the first schema.
        R"sql(
CREATE TABLE accounts (
    id {auto_id},
    email TEXT,
    email_key TEXT,
    username TEXT NOT NULL,
    username_key TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    points INTEGER NOT NULL,
    avatar INTEGER NOT NULL,
    created BIGINT NOT NULL,
    activated INTEGER NOT NULL,
    bot INTEGER NOT NULL
);
CREATE UNIQUE INDEX accounts_email_key ON accounts (email_key);
CREATE UNIQUE INDEX accounts_username_key ON accounts (username_key);
CREATE INDEX accounts_rank ON accounts (points DESC, id);
CREATE INDEX accounts_rank_by_kind ON accounts (bot, points DESC, id);

CREATE TABLE identities (
    provider TEXT NOT NULL,
    subject TEXT NOT NULL,
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    PRIMARY KEY (provider, subject)
);
CREATE INDEX identities_account ON identities (account_id);

CREATE TABLE friends (
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    friend_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    PRIMARY KEY (account_id, friend_id)
);
CREATE INDEX friends_friend ON friends (friend_id);

CREATE TABLE sessions (
    digest TEXT PRIMARY KEY,
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    created BIGINT NOT NULL,
    expires BIGINT NOT NULL
);
CREATE INDEX sessions_account ON sessions (account_id);
CREATE INDEX sessions_expires ON sessions (expires);

CREATE TABLE reset_tokens (
    digest TEXT PRIMARY KEY,
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    expires BIGINT NOT NULL
);
CREATE INDEX reset_tokens_account ON reset_tokens (account_id);
CREATE INDEX reset_tokens_expires ON reset_tokens (expires);

CREATE TABLE devices (
    id {auto_id},
    unique_identifier TEXT NOT NULL UNIQUE,
    version TEXT NOT NULL,
    details TEXT NOT NULL,
    first_seen BIGINT NOT NULL,
    last_seen BIGINT NOT NULL
);

CREATE TABLE matches (
    id {auto_id},
    player0 BIGINT NOT NULL,
    player1 BIGINT NOT NULL,
    fleet0 TEXT NOT NULL,
    fleet1 TEXT NOT NULL,
    result TEXT NOT NULL,
    winner INTEGER,
    points_before0 INTEGER NOT NULL,
    points_before1 INTEGER NOT NULL,
    points_after0 INTEGER NOT NULL,
    points_after1 INTEGER NOT NULL,
    started BIGINT NOT NULL,
    ended BIGINT NOT NULL
);
CREATE INDEX matches_player0 ON matches (player0);
CREATE INDEX matches_player1 ON matches (player1);

CREATE TABLE match_shots (
    match_id BIGINT NOT NULL REFERENCES matches (id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    shooter INTEGER NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    hit INTEGER NOT NULL,
    sunk INTEGER NOT NULL,
    automatic INTEGER NOT NULL,
    since_start_ms BIGINT NOT NULL,
    PRIMARY KEY (match_id, seq)
);
)sql",
        // 2: devices unseen for long are purged by their last sighting.
        R"sql(
CREATE INDEX devices_last_seen ON devices (last_seen);
)sql",
    };
    return migrations;
}

std::string ForDialect(const std::string& migration, const std::string& autoIdColumn) {
    static const std::string placeholder = "{auto_id}";
    std::string text = migration;
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), autoIdColumn);
        // The search resumes behind the text just put in: replacing the 9 characters of the
        // placeholder at position 30 with 20 characters continues at 50. Without this step, a
        // spelling that itself held the placeholder would be replaced again without end.
        at += autoIdColumn.size();
    }
    return text;
}

} // namespace bfs::SqlSchema
