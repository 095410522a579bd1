#pragma once
// The database schema as a list of numbered migrations, each in both dialects. A database records
// the version it has reached in `schema_version`; opening it applies the missing steps in one
// transaction. A database newer than this program is refused.
#include <functional>
#include <span>
#include <string>
#include <vector>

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

// The players table's columns, as the player record's field list names them
// (protocol/account/PlayerRecordFields.h):
// the columns of a stored record in the list's order, as a load selects them ("username, coin, ...");
std::string storedPlayerColumns();
// the assignments of a store, the columns it takes from the sent record numbered from `first`
// behind `placeholder` ('?' for SQLite, '$' for PostgreSQL): "coin = ?2, ruby = ?3, ...";
std::string takenPlayerAssignments(char placeholder, int first);
int takenPlayerColumnCount();
// and every column the table has: those of a stored record and the table's own.
std::vector<std::string> playersTableColumns();

}  // namespace accountserver
