/*
 * Brings a database's tables up to a schema version and builds the column lists from which the SQL
 * for player rows is put together. Migration steps run in ascending order through the caller's
 * exec function, so the same walk serves both dialects, and inTransaction supplies the
 * all-or-nothing frame for them. The column helpers walk the player record's field list instead of
 * repeating its names, so a select or update built from them follows that list's order. Whoever
 * binds or reads values by position must walk the same list.
 */
#include "servers/account/Schema.h"

#include "protocol/account/PlayerRecordFields.h"
#include "servers/account/PlayerRecord.h"
#include "servers/account/Storage.h"

namespace accountserver {

namespace {
// Version 1: accounts and switches. name_key is the lower-cased name, so that names differing
// only in letter case cannot both be claimed.
constexpr Migration kMigrations[] = {
    {1,
     R"(CREATE TABLE players (
          username TEXT PRIMARY KEY,
          name_key TEXT NOT NULL UNIQUE,
          coin INTEGER NOT NULL DEFAULT 0,
          ruby INTEGER NOT NULL DEFAULT 0,
          rep INTEGER NOT NULL DEFAULT 0,
          drift_max INTEGER NOT NULL DEFAULT 0,
          daily_reps_give_away INTEGER NOT NULL DEFAULT 0,
          last_time_kicked REAL NOT NULL DEFAULT 0,
          banned INTEGER NOT NULL DEFAULT 0,
          equiped_products TEXT NOT NULL DEFAULT '',
          bought_products TEXT NOT NULL DEFAULT '',
          created_at REAL NOT NULL,
          updated_at REAL NOT NULL);
        CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);)",
     R"(CREATE TABLE players (
          username TEXT PRIMARY KEY,
          name_key TEXT NOT NULL UNIQUE,
          coin INTEGER NOT NULL DEFAULT 0,
          ruby INTEGER NOT NULL DEFAULT 0,
          rep INTEGER NOT NULL DEFAULT 0,
          drift_max INTEGER NOT NULL DEFAULT 0,
          daily_reps_give_away INTEGER NOT NULL DEFAULT 0,
          last_time_kicked DOUBLE PRECISION NOT NULL DEFAULT 0,
          banned BOOLEAN NOT NULL DEFAULT FALSE,
          equiped_products TEXT NOT NULL DEFAULT '',
          bought_products TEXT NOT NULL DEFAULT '',
          created_at DOUBLE PRECISION NOT NULL,
          updated_at DOUBLE PRECISION NOT NULL);
        CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);)"},
    // Version 2: several nodes on one database. A revision per record, so that a store based on
    // an older fetch is refused, and the in-play table with the nodes' leases.
    {2,
     R"(ALTER TABLE players ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
        CREATE TABLE nodes (node_id TEXT PRIMARY KEY, lease_until REAL NOT NULL);
        CREATE TABLE presence (
          username TEXT PRIMARY KEY,
          node_id TEXT NOT NULL,
          session_id INTEGER NOT NULL,
          since REAL NOT NULL);
        CREATE INDEX presence_node ON presence (node_id);)",
     R"(ALTER TABLE players ADD COLUMN revision BIGINT NOT NULL DEFAULT 0;
        CREATE TABLE nodes (node_id TEXT PRIMARY KEY, lease_until DOUBLE PRECISION NOT NULL);
        CREATE TABLE presence (
          username TEXT PRIMARY KEY,
          node_id TEXT NOT NULL,
          session_id BIGINT NOT NULL,
          since DOUBLE PRECISION NOT NULL);
        CREATE INDEX presence_node ON presence (node_id);)"},
    // Version 3: purchases and platform identities. A credited receipt's id is unique, so a
    // receipt is credited once on every node; every receipt seen is logged with its outcome.
    // An identity is linked to one username and a username to one identity; the proofs seen in
    // the last time window are kept so that none is taken twice.
    {3,
     R"(CREATE TABLE receipts (
          receipt_id TEXT PRIMARY KEY,
          username TEXT NOT NULL,
          product_id TEXT NOT NULL,
          rubies INTEGER NOT NULL,
          credited_at REAL NOT NULL,
          node_id TEXT NOT NULL);
        CREATE TABLE receipt_log (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          seen_at REAL NOT NULL,
          username TEXT NOT NULL,
          receipt_id TEXT NOT NULL,
          outcome TEXT NOT NULL,
          receipt TEXT NOT NULL,
          peer TEXT NOT NULL,
          node_id TEXT NOT NULL);
        CREATE INDEX receipt_log_username ON receipt_log (username);
        CREATE TABLE platform_identities (
          player_id TEXT PRIMARY KEY,
          username TEXT NOT NULL UNIQUE,
          linked_at REAL NOT NULL);
        CREATE TABLE identity_proofs (
          proof_id TEXT PRIMARY KEY,
          player_id TEXT NOT NULL,
          seen_at REAL NOT NULL);
        CREATE INDEX identity_proofs_seen ON identity_proofs (seen_at);)",
     R"(CREATE TABLE receipts (
          receipt_id TEXT PRIMARY KEY,
          username TEXT NOT NULL,
          product_id TEXT NOT NULL,
          rubies INTEGER NOT NULL,
          credited_at DOUBLE PRECISION NOT NULL,
          node_id TEXT NOT NULL);
        CREATE TABLE receipt_log (
          id BIGSERIAL PRIMARY KEY,
          seen_at DOUBLE PRECISION NOT NULL,
          username TEXT NOT NULL,
          receipt_id TEXT NOT NULL,
          outcome TEXT NOT NULL,
          receipt TEXT NOT NULL,
          peer TEXT NOT NULL,
          node_id TEXT NOT NULL);
        CREATE INDEX receipt_log_username ON receipt_log (username);
        CREATE TABLE platform_identities (
          player_id TEXT PRIMARY KEY,
          username TEXT NOT NULL UNIQUE,
          linked_at DOUBLE PRECISION NOT NULL);
        CREATE TABLE identity_proofs (
          proof_id TEXT PRIMARY KEY,
          player_id TEXT NOT NULL,
          seen_at DOUBLE PRECISION NOT NULL);
        CREATE INDEX identity_proofs_seen ON identity_proofs (seen_at);)"},
};
}  // namespace

std::span<const Migration> migrations() { return kMigrations; }
// Takes the last entry's version as the highest, so a new step goes at the end of the array with a
// larger number than those before it.
int latestSchemaVersion() { return kMigrations[std::size(kMigrations) - 1].version; }

// Expects a schema_version table that already holds its row, since the closing UPDATE inserts
// none. It opens no transaction itself: when a step throws, undoing the earlier ones is left to
// the caller.
int migrateSchema(int current, int target, const char* Migration::*dialect, const ExecSql& exec,
                  const std::string& database) {
  // Checked before any step runs, so a newer database is left as it was.
  if (current > latestSchemaVersion())
    throw StorageError(database + ": database schema version " + std::to_string(current) +
                       " is newer than this server knows (" + std::to_string(latestSchemaVersion()) + ")");
  for (const auto& m : migrations()) {
    // Skips steps already applied and those past the target: going from 1 to 3 runs steps 2 and 3,
    // while current 3 with target 2 runs none and answers 3, as there are no steps down.
    if (m.version <= current || m.version > target) continue;
    exec(m.*dialect);
    current = m.version;
  }
  // Inside the caller's transaction this makes the recorded version and the tables change together
  // or not at all.
  exec(("UPDATE schema_version SET version = " + std::to_string(current)).c_str());
  return current;
}

void inTransaction(const ExecSql& exec, const char* begin, const std::function<void()>& body) {
  // Stands outside the try: when the begin fails there is no transaction to roll back, and its
  // exception goes straight to the caller.
  exec(begin);
  try {
    body();
    exec("COMMIT");
  } catch (...) {
    try {
      // A failing COMMIT lands here too. An error of the ROLLBACK itself is swallowed, so that the
      // rethrow below still carries the first exception, which tells what went wrong.
      exec("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

namespace {
// The players table's columns of the fields the list marks `kind`, in its order.
template <unsigned kind>
std::vector<std::string> playerColumns() {
  std::vector<std::string> columns;
  // The walk needs a record to visit, but the callback ignores the values, so a default one will
  // do.
  const PlayerRecord r;
  account::forEachPlayerField<kind, account::PlayerFieldNames::Server>(
      r, [&columns](const char*, const char* column, const auto&) { columns.emplace_back(column); });
  return columns;
}
}  // namespace

std::string storedPlayerColumns() {
  std::string list;
  for (const std::string& column : playerColumns<account::Stored>()) list += (list.empty() ? "" : ", ") + column;
  return list;
}

// Starting at `first` leaves room for parameters ahead of the assignments: with '?' and 2 the
// first column gets ?2 and the next ?3, leaving ?1 for the row's key. The next free number is
// `first` plus takenPlayerColumnCount().
std::string takenPlayerAssignments(char placeholder, int first) {
  std::string set;
  int n = first;
  for (const std::string& column : playerColumns<account::Taken>())
    set += (set.empty() ? "" : ", ") + column + " = " + placeholder + std::to_string(n++);
  return set;
}

int takenPlayerColumnCount() { return static_cast<int>(playerColumns<account::Taken>().size()); }

// The four names added here are not taken from the field list, so a migration that gives the table
// another column of its own has to be matched by hand in this list.
std::vector<std::string> playersTableColumns() {
  std::vector<std::string> columns = playerColumns<account::Stored>();
  for (const char* own : {"name_key", "created_at", "updated_at", "revision"}) columns.emplace_back(own);
  return columns;
}

}  // namespace accountserver
