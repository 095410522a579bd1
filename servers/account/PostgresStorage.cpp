/*
 * Runs storage calls as named prepared statements over libpq on a pooled connection, and turns the
 * text cells that come back into typed values. A public method hands a lambda to with, which lends
 * it a Connection; the lambda fills a Params, calls run and reads the Result, while a failed
 * statement leaves as a StorageError. Races between processes are settled inside the SQL by
 * conflict clauses, revision checks and row locks, so the number of returned rows often tells who
 * won. The constructor migrates the schema before other calls, because statements are prepared
 * against those tables.
 */
#include "servers/account/PostgresStorage.h"

#include <libpq-fe.h>

#include <charconv>
#include <set>
#include <type_traits>
#include <fmt/format.h>

#include "protocol/account/PlayerRecordFields.h"
#include "servers/account/Schema.h"

namespace accountserver {

namespace {
// The name is both the server's name for the prepared statement and the key in
// Connection::prepared_. Two statements must not share one, or the second would run the SQL of the
// first.
struct Statement {
  const char* name;
  const char* sql;
};

// Every statement the storage runs, prepared on each connection at its first use.
constexpr Statement kClaim{"claim",
                           "INSERT INTO players (username, name_key, created_at, updated_at) "
                           "VALUES ($1, lower($1), extract(epoch from clock_timestamp()), "
                           "extract(epoch from clock_timestamp())) ON CONFLICT DO NOTHING RETURNING 1"};
// A load selects the stored record's columns and the revision; a store sets the columns it takes
// (from $2 on), then the revision it was based on.
const std::string kLoadSql = "SELECT " + storedPlayerColumns() + ", revision FROM players WHERE username = $1";
// The revision's placeholder follows the taken columns: with five of them they are $2 to $6 and
// the revision is $7 (5 + 2). No returned row means an unknown name, another revision or a ban;
// storePlayer finds out which.
const std::string kStoreSql = "UPDATE players SET " + takenPlayerAssignments('$', 2) +
                              ", revision = revision + 1, updated_at = extract(epoch from clock_timestamp()) "
                              "WHERE username = $1 AND revision = $" + std::to_string(takenPlayerColumnCount() + 2) +
                              " AND NOT banned RETURNING revision";
// These keep pointers into the two strings above, so they must be defined after them and the
// strings must not change.
const Statement kLoad{"load", kLoadSql.c_str()};
const Statement kStore{"store", kStoreSql.c_str()};
constexpr Statement kRevision{"revision", "SELECT revision, banned FROM players WHERE username = $1"};
// Leaves the revision alone: kStore turns a banned row away by its own condition, even when the
// revision matches.
constexpr Statement kBan{"ban",
                         "UPDATE players SET banned = $2, updated_at = extract(epoch from clock_timestamp()) "
                         "WHERE username = $1 RETURNING 1"};
// Serves both the first registration and each renewal. The end is counted on the database's clock:
// 30 seconds asked for at 1000 gives lease_until 1030.
constexpr Statement kLease{"lease",
                           "INSERT INTO nodes (node_id, lease_until) VALUES ($1, extract(epoch from clock_timestamp()) + $2) "
                           "ON CONFLICT (node_id) DO UPDATE SET lease_until = excluded.lease_until"};
constexpr Statement kClearNode{"clear_node", "DELETE FROM presence WHERE node_id = $1"};
constexpr Statement kDropNode{"drop_node", "DELETE FROM nodes WHERE node_id = $1"};
// Node rows stay for a day (86400 seconds) after their lease ran out.
constexpr Statement kDropOldNodes{"drop_old_nodes",
                                  "DELETE FROM nodes WHERE lease_until < extract(epoch from clock_timestamp()) - 86400"};
constexpr Statement kDropOrphans{"drop_orphans",
                                 "DELETE FROM presence WHERE node_id NOT IN (SELECT node_id FROM nodes)"};
// A row may be taken over when it is this node's own (the node knows its sessions) or its node's
// lease has run out; the database's clock decides for every node alike.
constexpr Statement kEnterPlay{
    "enter_play",
    "INSERT INTO presence (username, node_id, session_id, since) "
    "VALUES ($1, $2, $3, extract(epoch from clock_timestamp())) "
    "ON CONFLICT (username) DO UPDATE SET node_id = excluded.node_id, session_id = excluded.session_id, "
    "since = excluded.since "
    "WHERE presence.node_id = excluded.node_id OR NOT EXISTS "
    "(SELECT 1 FROM nodes WHERE nodes.node_id = presence.node_id "
    "AND nodes.lease_until >= extract(epoch from clock_timestamp())) RETURNING 1"};
// Node and session must both match, so a late leave of an old session cannot delete the row of the
// session that took over.
constexpr Statement kLeavePlay{"leave_play",
                               "DELETE FROM presence WHERE username = $1 AND node_id = $2 AND session_id = $3"};
constexpr Statement kSettings{"settings", "SELECT key, value FROM settings"};
constexpr Statement kSetSetting{"set_setting",
                                "INSERT INTO settings (key, value) VALUES ($1, $2) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"};
constexpr Statement kSchemaVersion{"schema_version", "SELECT version FROM schema_version"};
constexpr Statement kCreditedBefore{"credited_before", "SELECT 1 FROM receipts WHERE receipt_id = $1"};
// Holds the player's row to the end of the transaction: credits and stores of one player take turns.
constexpr Statement kHoldPlayer{"hold_player", "SELECT banned, ruby FROM players WHERE username = $1 FOR UPDATE"};
// When another transaction is inserting the same id, PostgreSQL waits for it to end; if that one
// commits, this insert returns no row.
constexpr Statement kTakeReceipt{"take_receipt",
                                 "INSERT INTO receipts (receipt_id, username, product_id, rubies, credited_at, node_id) "
                                 "VALUES ($1, $2, $3, $4, extract(epoch from clock_timestamp()), $5) "
                                 "ON CONFLICT DO NOTHING RETURNING 1"};
// Raising the revision protects the credit from a store based on older values: if the credit moves
// it from 7 to 8, a store based on 7 matches no row and cannot write back the old ruby count.
constexpr Statement kAddRubies{"add_rubies",
                               "UPDATE players SET ruby = ruby + $2, revision = revision + 1, "
                               "updated_at = extract(epoch from clock_timestamp()) WHERE username = $1 "
                               "RETURNING ruby, revision"};
constexpr Statement kLogReceipt{"log_receipt",
                                "INSERT INTO receipt_log (seen_at, username, receipt_id, outcome, receipt, peer, node_id) "
                                "VALUES ($1, $2, $3, $4, $5, $6, $7)"};
constexpr Statement kReceiptLog{"receipt_log",
                                "SELECT seen_at, username, receipt_id, outcome, receipt, peer, node_id FROM receipt_log "
                                "WHERE username = $1 ORDER BY id"};
constexpr Statement kForgetProofs{"forget_proofs", "DELETE FROM identity_proofs WHERE seen_at < $1"};
constexpr Statement kRememberProof{"remember_proof",
                                   "INSERT INTO identity_proofs (proof_id, player_id, seen_at) "
                                   "VALUES ($1, $2, extract(epoch from clock_timestamp())) ON CONFLICT DO NOTHING RETURNING 1"};
constexpr Statement kIdentityUsername{"identity_username", "SELECT username FROM platform_identities WHERE player_id = $1"};
// Selecting from players makes an unknown username insert nothing, and an existing link is kept
// rather than replaced.
constexpr Statement kLinkIdentity{"link_identity",
                                  "INSERT INTO platform_identities (player_id, username, linked_at) "
                                  "SELECT $1, username, extract(epoch from clock_timestamp()) FROM players "
                                  "WHERE username = $2 ON CONFLICT DO NOTHING"};

// The schema steps of all nodes run one at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7243011)";

// libpq ends its messages with a newline, which would break up the exception text. Null gives an
// empty string.
std::string trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultFree>;

// The rows of one statement; cells as text (PostgreSQL writes doubles so they read back exactly).
class Result {
 public:
  explicit Result(ResultPtr r) : r_(std::move(r)) {}
  int rows() const { return PQntuples(r_.get()); }
  // A NULL cell has length 0 in libpq and so reads as empty text.
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_.get(), row, col), static_cast<size_t>(PQgetlength(r_.get(), row, col)));
  }
  // from_chars leaves v untouched when the text is no number or does not fit, so such a cell, or a
  // NULL one, reads as 0.
  int64_t integer(int row, int col) const {
    const char* p = PQgetvalue(r_.get(), row, col);
    int64_t v = 0;
    std::from_chars(p, p + PQgetlength(r_.get(), row, col), v);
    return v;
  }
  double real(int row, int col) const {
    const char* p = PQgetvalue(r_.get(), row, col);
    double v = 0;
    std::from_chars(p, p + PQgetlength(r_.get(), row, col), v);
    return v;
  }
  // PostgreSQL writes booleans as t and f; a NULL cell is empty text and reads as false.
  bool boolean(int row, int col) const { return PQgetvalue(r_.get(), row, col)[0] == 't'; }

 private:
  ResultPtr r_;
};

// A parameter as text, the way libpq takes it.
class Params {
 public:
  // The order of the add calls is the numbering in the SQL: the first value is $1, the next $2.
  Params& add(std::string_view v) {
    values_.emplace_back(v);
    return *this;
  }
  Params& add(const std::string& v) { return add(std::string_view(v)); }
  // Needed for string literals and char pointers: without it the built-in conversion from pointer
  // to bool would win over string_view, and the text would be sent as true.
  Params& add(const char* v) { return add(std::string_view(v)); }
  Params& add(int64_t v) { return add(std::to_string(v)); }
  Params& add(int32_t v) { return add(std::to_string(v)); }
  Params& add(bool v) { return add(v ? "true" : "false"); }
  Params& add(double v) { return add(fmt::format("{}", v)); }  // shortest text that reads back the same
  int count() const { return static_cast<int>(values_.size()); }
  // The pointers lead into values_, so they hold only while this object lives and nothing more is
  // added.
  std::vector<const char*> pointers() const {
    std::vector<const char*> p;
    for (const auto& v : values_) p.push_back(v.c_str());
    return p;
  }

 private:
  std::vector<std::string> values_;
};

// Replaces libpq's default, which prints notices to stderr, such as the one for CREATE TABLE IF
// NOT EXISTS on a table that is already there.
void ignoreNotice(void*, const char*) {}
}  // namespace

// Owns one libpq session and the names prepared in it. Prepared statements belong to the session,
// so a replacement connection must start with an empty set.
class PostgresStorage::Connection {
 public:
  explicit Connection(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    // A failed connect still returns an object that has to be finished, and the destructor does
    // not run when a constructor throws. The message lives in that object, so it is copied before
    // PQfinish.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw StorageError("cannot connect to PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads the state libpq last noted without asking the server, so a lost connection shows only
  // after a call on it has failed.
  bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }


  // Runs plain SQL (several statements allowed); the rows are those of the last one.
  Result exec(const char* sql) {
    ResultPtr r(PQexec(conn_, sql));
    check(r, "statement");
    return Result(std::move(r));
  }

  // Runs a statement, preparing it on this connection the first time.
  Result run(const Statement& s, const Params& params = {}) {
    // The name is recorded only after the check passes, so a failed prepare is tried again next
    // time. No parameter types are given; the server infers them from the statement.
    if (!prepared_.contains(s.name)) {
      check(ResultPtr(PQprepare(conn_, s.name, s.sql, 0, nullptr)), s.name);
      prepared_.insert(s.name);
    }
    const auto p = params.pointers();
    ResultPtr r(PQexecPrepared(conn_, s.name, params.count(), p.data(), nullptr, nullptr, 0));
    check(r, s.name);
    return Result(std::move(r));
  }

 private:
  // A null result means libpq could not produce one, and then the reason is kept on the
  // connection. Zero rows is not an error here; callers judge that themselves.
  void check(const ResultPtr& r, const char* what) {
    const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* message = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_);
    throw StorageError(std::string("postgresql ") + what + ": " + trimmed(message));
  }
  PGconn* conn_ = nullptr;
  std::set<std::string> prepared_;
};

namespace {
// Builds a printable address from user, host, port and database name alone, so the password does
// not reach logs or messages. Throws StorageError when libpq cannot parse the address.
std::string describeUrl(const std::string& url) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    std::string message = error ? trimmed(error) : "cannot read it";
    PQfreemem(error);
    throw StorageError("bad PostgreSQL address: " + message);
  }
  std::string user, host, port, db;
  for (auto* o = options; o->keyword; ++o) {
    // Options that the address does not set have a null value. Below, hostaddr counts only while
    // no host is known, and a later host replaces it.
    if (!o->val) continue;
    const std::string k = o->keyword;
    if (k == "user") user = o->val;
    else if (k == "host" || (k == "hostaddr" && host.empty())) host = o->val;
    else if (k == "port") port = o->val;
    else if (k == "dbname") db = o->val;
  }
  PQconninfoFree(options);
  return "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" + db;
}
}  // namespace

// The address is parsed in the initialiser list, so a malformed one throws before any connection
// is tried. An unreachable server also fails construction, because migrate connects at once.
PostgresStorage::PostgresStorage(const std::string& url, const StorageOptions& options)
    : url_(url), description_(describeUrl(url)) {
  // A connection that broke (the database restarted) is dropped and replaced on the next call.
  pool_ = std::make_unique<ConnectionPool<Connection>>(
      options.connections,
      [this] { return std::make_unique<Connection>(url_); },
      [](Connection& c) { return c.healthy(); });
  // Zero or a negative schemaVersion asks for the newest schema.
  migrate(options.schemaVersion > 0 ? options.schemaVersion : latestSchemaVersion());
}

// Defined here because destroying the pool needs the complete Connection type, which the header
// only declares.
PostgresStorage::~PostgresStorage() = default;

// The return type is deduced from the body, so this definition has to stand before the methods
// that call it.
template <class F>
auto PostgresStorage::with(F&& f) {
  return pool_->with(std::forward<F>(f));
}

// Uses a connection of its own and does everything in one transaction, so the steps and the
// version they lead to become visible together.
void PostgresStorage::migrate(int target) {
  Connection c(url_);
  const ExecSql exec = [&c](const char* sql) { c.exec(sql); };
  inTransaction(exec, "BEGIN", [&] {
    // Taken first: a second node waits here until the first one's transaction ends and then reads
    // the version it left. Even CREATE TABLE IF NOT EXISTS can collide when two sessions run it at
    // once.
    c.exec(kMigrationLock);
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // Adds the single version row only to an empty table, so a new database starts at 0 and the
    // read below finds a row.
    c.exec("INSERT INTO schema_version (version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    const int version = static_cast<int>(c.exec("SELECT version FROM schema_version").integer(0, 0));
    migrateSchema(version, target, &Migration::postgres, exec, describe());
  });
}

int PostgresStorage::schemaVersion() {
  return with([](Connection& c) {
    auto r = c.run(kSchemaVersion);
    return r.rows() ? static_cast<int>(r.integer(0, 0)) : 0;
  });
}

// The insert itself is the test, with no lookup before it that another process could slip past. No
// returned row means the name conflicts with a stored one.
ClaimResult PostgresStorage::claimUsername(std::string_view userName) {
  return with([&](Connection& c) {
    return c.run(kClaim, Params().add(userName)).rows() == 1 ? ClaimResult::Claimed : ClaimResult::Taken;
  });
}

std::optional<PlayerRecord> PostgresStorage::loadPlayer(std::string_view userName) {
  return with([&](Connection& c) -> std::optional<PlayerRecord> {
    auto q = c.run(kLoad, Params().add(userName));
    if (q.rows() == 0) return std::nullopt;
    PlayerRecord r;
    // The fields must be visited in the order in which storedPlayerColumns lists them, since cells
    // are matched by position alone. With ten fields they take cells 0 to 9, and col then stands
    // at 10, the revision.
    int col = 0;
    account::forEachPlayerField<account::Stored, account::PlayerFieldNames::Server>(r, [&](const char*, const char*,
                                                                                         auto& value) {
      using T = std::remove_cvref_t<decltype(value)>;
      if constexpr (std::is_same_v<T, std::string>) value = q.text(0, col);
      else if constexpr (std::is_same_v<T, double>) value = q.real(0, col);
      else if constexpr (std::is_same_v<T, bool>) value = q.boolean(0, col);
      else value = static_cast<T>(q.integer(0, col));
      ++col;
    });
    r.revision = q.integer(0, col);
    return r;
  });
}

// Writes only when the row still has basedOnRevision and is not banned, and returns the new
// revision on success.
StoreOutcome PostgresStorage::storePlayer(const account::UserInformationSentSerializable& r, int64_t basedOnRevision) {
  return with([&](Connection& c) {
    Params params;
    params.add(r.userName);
    account::forEachPlayerField<account::Taken>(
        r, [&params](const char*, const char*, const auto& value) { params.add(value); });
    // The revision goes in last, after the name and the taken fields, to meet the final
    // placeholder of kStoreSql.
    auto stored = c.run(kStore, params.add(basedOnRevision));
    if (stored.rows() == 1) return StoreOutcome{StoreResult::Stored, stored.integer(0, 0)};
    // Nothing was updated, so the row is read again to learn why. A ban is reported ahead of a
    // stale revision. A store based on 4 while the row stands at 6 gives Stale with 6, the
    // revision now stored.
    auto q = c.run(kRevision, Params().add(r.userName));
    if (q.rows() == 0) return StoreOutcome{StoreResult::NotFound, 0};
    return StoreOutcome{q.boolean(0, 1) ? StoreResult::Banned : StoreResult::Stale, q.integer(0, 0)};
  });
}

// True whenever the player exists, even if the flag already had this value.
bool PostgresStorage::setBanned(std::string_view userName, bool banned) {
  return with([&](Connection& c) { return c.run(kBan, Params().add(userName).add(banned)).rows() == 1; });
}

// Clears what an earlier run under the same id left in play, then tidies up after other nodes. Old
// nodes must go before orphans, because removing a node's row is what turns its presence rows into
// orphans.
void PostgresStorage::registerNode(const std::string& nodeId, double leaseSeconds) {
  with([&](Connection& c) {
    inTransaction([&c](const char* sql) { c.exec(sql); }, "BEGIN", [&] {
      c.run(kLease, Params().add(nodeId).add(leaseSeconds));
      c.run(kClearNode, Params().add(nodeId));
      c.run(kDropOldNodes);
      c.run(kDropOrphans);
    });
  });
}

void PostgresStorage::renewNode(const std::string& nodeId, double leaseSeconds) {
  with([&](Connection& c) { c.run(kLease, Params().add(nodeId).add(leaseSeconds)); });
}

// Presence goes first, which frees the names at once. If the second statement fails, what remains
// is a lease that holds no name.
void PostgresStorage::removeNode(const std::string& nodeId) {
  with([&](Connection& c) {
    c.run(kClearNode, Params().add(nodeId));
    c.run(kDropNode, Params().add(nodeId));
  });
}

// False means a node with a running lease holds the name. If another node's lease_until is 1030, a
// try at 1020 or exactly 1030 fails, and one at 1031 takes the row over.
bool PostgresStorage::enterPlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) {
  return with([&](Connection& c) {
    return c.run(kEnterPlay, Params().add(userName).add(nodeId).add(sessionId)).rows() == 1;
  });
}

void PostgresStorage::leavePlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) {
  with([&](Connection& c) { c.run(kLeavePlay, Params().add(userName).add(nodeId).add(sessionId)); });
}

std::map<std::string, std::string> PostgresStorage::settings() {
  return with([](Connection& c) {
    std::map<std::string, std::string> out;
    auto r = c.run(kSettings);
    for (int i = 0; i < r.rows(); ++i) out[r.text(i, 0)] = r.text(i, 1);
    return out;
  });
}

void PostgresStorage::setSetting(const std::string& key, const std::string& value) {
  with([&](Connection& c) { c.run(kSetSetting, Params().add(key).add(value)); });
}

namespace {
// The order must match $1 to $7 of kLogReceipt; creditReceipt and logReceipt both rely on it.
Params logParams(const ReceiptSeen& seen) {
  return Params()
      .add(seen.seenAt)
      .add(seen.userName)
      .add(seen.receiptId)
      .add(seen.outcome)
      .add(seen.receipt)
      .add(seen.peer)
      .add(seen.nodeId);
}

// Empty when the player id has no link.
std::string linkedName(PostgresStorage::Connection& c, const std::string& playerId) {
  auto r = c.run(kIdentityUsername, Params().add(playerId));
  return r.rows() ? r.text(0, 0) : std::string();
}
}  // namespace

// Supplies the single steps as callbacks and leaves their order to creditInOrder. They share one
// connection and one transaction, so the receipt id, the rubies and the log row are committed
// together.
CreditOutcome PostgresStorage::creditReceipt(const ReceiptCredit& credit) {
  return with([&](Connection& c) {
    CreditOutcome outcome;
    inTransaction([&c](const char* sql) { c.exec(sql); }, "BEGIN", [&] {
      CreditSteps steps;
      steps.creditedBefore = [&] { return c.run(kCreditedBefore, Params().add(credit.receiptId)).rows() == 1; };
      // The row lock makes a store or another credit for this player wait until this transaction
      // ends, so the ban flag and ruby count read here stay valid.
      steps.holdPlayer = [&]() -> std::optional<CreditSteps::Player> {
        auto r = c.run(kHoldPlayer, Params().add(credit.userName));
        if (r.rows() == 0) return std::nullopt;
        return CreditSteps::Player{r.boolean(0, 0), static_cast<int32_t>(r.integer(0, 1))};
      };
      steps.takeReceiptId = [&] {
        return c.run(kTakeReceipt, Params()
                                       .add(credit.receiptId)
                                       .add(credit.userName)
                                       .add(credit.productId)
                                       .add(credit.rubies)
                                       .add(credit.nodeId))
                   .rows() == 1;
      };
      steps.addRubies = [&] {
        auto r = c.run(kAddRubies, Params().add(credit.userName).add(credit.rubies));
        // Throwing leaves the transaction body, so a receipt id is not used up without its rubies
        // being added.
        if (r.rows() == 0) throw StorageError("the player's row went away during a credit");
        return CreditOutcome{CreditResult::Credited, static_cast<int32_t>(r.integer(0, 0)), r.integer(0, 1)};
      };
      // The time comes from serverTime rather than from the SQL clock used in the other credit
      // statements.
      steps.log = [&](CreditResult result) {
        c.run(kLogReceipt, logParams({serverTime(), credit.userName, credit.receiptId, toString(result), credit.receipt,
                                      credit.peer, credit.nodeId}));
      };
      outcome = creditInOrder(credit, steps);
    });
    return outcome;
  });
}

void PostgresStorage::logReceipt(const ReceiptSeen& seen) {
  with([&](Connection& c) { c.run(kLogReceipt, logParams(seen)); });
}

std::vector<ReceiptSeen> PostgresStorage::receiptLog(std::string_view userName) {
  return with([&](Connection& c) {
    std::vector<ReceiptSeen> out;
    auto r = c.run(kReceiptLog, Params().add(userName));
    // Cells are taken in the column order of kReceiptLog, which has to match the member order of
    // ReceiptSeen. Rows come in the order of their ids.
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.real(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5), r.text(i, 6)});
    return out;
  });
}

// True when the proof was not yet known. A forgotten proof counts as new again, so forgetBefore
// must lie before the time of any proof that would still be accepted. With 1000, a row seen at 999
// goes and one at 1000 stays.
bool PostgresStorage::rememberIdentityProof(const std::string& proofId, const std::string& playerId, double forgetBefore) {
  return with([&](Connection& c) {
    c.run(kForgetProofs, Params().add(forgetBefore));
    return c.run(kRememberProof, Params().add(proofId).add(playerId)).rows() == 1;
  });
}

std::string PostgresStorage::identityUsername(const std::string& playerId) {
  return with([&](Connection& c) { return linkedName(c, playerId); });
}

// Reads the link back instead of trusting the insert, so the caller gets the name that is really
// linked. That can be an earlier name than userName, or empty when no link exists, as for an
// unknown username.
std::string PostgresStorage::linkIdentity(const std::string& playerId, std::string_view userName) {
  return with([&](Connection& c) {
    c.run(kLinkIdentity, Params().add(playerId).add(userName));
    return linkedName(c, playerId);
  });
}

}  // namespace accountserver
