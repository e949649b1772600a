#pragma once

#include <string>
#include <vector>

namespace bfs {

// The store's schema as numbered migrations, shared by SQLite and PostgreSQL. Migration N (counted
// from 1) is Migrations()[N - 1]; a database records the highest it has applied in schema_version.
// A released migration is never edited: a change of schema is a new migration at the end.
namespace SqlSchema {

// Made before the migrations run, so the version can be read.
extern const char* const VersionTable;

// The migrations in order; "{auto_id}" stands for the dialect's self-numbering primary key.
const std::vector<std::string>& Migrations();

// A migration with the dialect's spelling put in.
std::string ForDialect(const std::string& migration, const std::string& autoIdColumn);

} // namespace SqlSchema

} // namespace bfs
