#pragma once
// The database schema as a list of numbered migrations, each in both dialects. A database records
// the version it has reached in `schema_version`; opening it applies the missing steps in one
// transaction. A database newer than this program is refused.
#include <functional>
#include <span>
#include <string>

namespace accountserver {

struct Migration {
  int version;
  const char* sqlite;
  const char* postgres;
};

std::span<const Migration> migrations();
int latestSchemaVersion();

using ExecSql = std::function<void(const char* sql)>;

// Takes a database from version `current` to `target` with the steps of one dialect
// (&Migration::sqlite or &Migration::postgres), each run by `exec` inside the caller's
// transaction; answers the version reached. A database newer than this program is a StorageError
// naming `database`.
int migrateSchema(int current, int target, const char* Migration::*dialect, const ExecSql& exec,
                  const std::string& database);

// Runs `body` between `begin` and COMMIT; anything it throws rolls back and goes on.
void inTransaction(const ExecSql& exec, const char* begin, const std::function<void()>& body);

}  // namespace accountserver
