/*
 * Keeps players, nodes, presence, settings and receipts in one SQLite file, written through a
 * single connection and read through a pool. A write is queued as a WriteJob; the committer thread
 * runs the waiting jobs in one transaction and only then wakes their callers or runs their
 * callbacks, so a success they see is already committed. A second thread copies the WAL into the
 * database file. writeMutex_ guards the queue and the flags both threads wait on. Because jobs run
 * one at a time, a job may read and then write without another write coming between.
 */
#include "servers/account/SqliteStorage.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "protocol/account/PlayerRecordFields.h"
#include "servers/account/Schema.h"

namespace accountserver {

// One SQLite handle with its prepared statements. It is opened without SQLite's own mutex, so one
// thread at a time may use it: the writer serves the constructor, then the committer, then the
// destructor once that thread has been joined.
class SqliteStorage::Connection {
 public:
  Connection(const std::filesystem::path& file, bool writer) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite usually hands back a handle even when the open fails; it has to be closed, and only
      // after its message has been copied.
      sqlite3_close_v2(db_);
      throw StorageError("cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // In WAL mode FULL syncs the log at every commit, so that a committed write survives a power
    // cut. Sharing one commit among many jobs spreads that cost.
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA foreign_keys = ON");
  }
  ~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StorageError("sqlite: " + message);
    }
  }

  // The prepared statement for `sql`, kept for the connection's life (keyed by the text's address:
  // every statement is a constant of this file).
  sqlite3_stmt* statement(const char* sql) {
    // The map compares pointers, not characters, so kLoad and kStore have to stay unchanged for
    // the program's life. A temporary string's address could be used again and fetch the wrong
    // statement.
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      fail("prepare");
    statements_.emplace(sql, stmt);
    return stmt;
  }

  int changes() const { return sqlite3_changes(db_); }
  sqlite3* handle() const { return db_; }

  [[noreturn]] void fail(const char* what) const { throw StorageError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {
using Connection = SqliteStorage::Connection;

// One run of a prepared statement: bind, step through the rows, read columns; reset on exit.
class Query {
 public:
  // Borrows the connection's cached statement, so two queries of the same text must not be alive
  // at once on one connection: they would share bindings and position.
  Query(Connection& c, const char* sql) : c_(c), s_(c.statement(sql)) {}
  ~Query() {
    // The reset ends the read the statement holds open. It leaves the bindings in place, so they
    // are cleared separately, to keep one call's values out of the next.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int i, std::string_view v) {
    check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // Without this overload a const char* would convert to bool, which C++ prefers to building a
  // string_view, and 1 would be bound instead of the text.
  Query& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  Query& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
  Query& bind(int i, int64_t v) {
    check(sqlite3_bind_int64(s_, i, v));
    return *this;
  }
  Query& bind(int i, int32_t v) { return bind(i, static_cast<int64_t>(v)); }
  Query& bind(int i, bool v) { return bind(i, static_cast<int64_t>(v ? 1 : 0)); }
  Query& bind(int i, double v) {
    check(sqlite3_bind_double(s_, i, v));
    return *this;
  }
  // True while a row is there to read.
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    c_.fail("step");
  }
  void run() {
    while (step()) {
    }
  }
  int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  double real(int col) const { return sqlite3_column_double(s_, col); }
  std::string text(int col) const {
    // The text is asked for before its byte count, since fetching it may convert the value and
    // change the length. A NULL column reads as an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) c_.fail("bind");
  }
  Connection& c_;
  sqlite3_stmt* s_;
};

// "Ann" and "ANN" both give "ann". Only A to Z are folded, so the bytes of other UTF-8 letters
// pass unchanged, and names differing in the case of an accented letter stay distinct.
std::string nameKey(std::string_view userName) {
  std::string key(userName);
  for (auto& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return key;
}

// Names no conflict column, so a clash on either username or name_key turns the insert into
// nothing.
constexpr const char* kClaim =
    "INSERT INTO players (username, name_key, created_at, updated_at) VALUES (?1, ?2, ?3, ?3) "
    "ON CONFLICT DO NOTHING";
// A load selects the stored record's columns and the revision; a store sets the columns it takes
// (from ?2 on), then the time and the revision it was based on.
const std::string kLoad =
    "SELECT " + storedPlayerColumns() + ", revision FROM players WHERE username = ?1";
const int kTaken = takenPlayerColumnCount();
// The parameter numbers follow the count of taken columns: with ten of them they are ?2 to ?11,
// the time is ?12 and the revision ?13. store() has to bind in that same order. An outdated
// revision or a ban makes the update match no row.
const std::string kStore = "UPDATE players SET " + takenPlayerAssignments('?', 2) +
                           ", revision = revision + 1, updated_at = ?" + std::to_string(kTaken + 2) +
                           " WHERE username = ?1 AND revision = ?" + std::to_string(kTaken + 3) + " AND banned = 0";
constexpr const char* kRevision = "SELECT revision, banned FROM players WHERE username = ?1";
// Leaves the revision as it is; during a ban it is the banned test in kStore that refuses stores.
constexpr const char* kBan = "UPDATE players SET banned = ?2, updated_at = ?3 WHERE username = ?1";
constexpr const char* kLease =
    "INSERT INTO nodes (node_id, lease_until) VALUES (?1, ?2) "
    "ON CONFLICT (node_id) DO UPDATE SET lease_until = excluded.lease_until";
constexpr const char* kClearNode = "DELETE FROM presence WHERE node_id = ?1";
constexpr const char* kDropNode = "DELETE FROM nodes WHERE node_id = ?1";
constexpr const char* kDropOldNodes = "DELETE FROM nodes WHERE lease_until < ?1";
constexpr const char* kDropOrphans = "DELETE FROM presence WHERE node_id NOT IN (SELECT node_id FROM nodes)";
// A row may be taken over when it is this node's own (the node knows its sessions) or its node's
// lease has run out.
constexpr const char* kEnterPlay =
    "INSERT INTO presence (username, node_id, session_id, since) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (username) DO UPDATE SET node_id = excluded.node_id, session_id = excluded.session_id, "
    "since = excluded.since "
    "WHERE presence.node_id = excluded.node_id OR NOT EXISTS "
    "(SELECT 1 FROM nodes WHERE nodes.node_id = presence.node_id AND nodes.lease_until >= ?4)";
// All three have to match, so a late leave from an ended session does not remove the row a newer
// session has put there.
constexpr const char* kLeavePlay = "DELETE FROM presence WHERE username = ?1 AND node_id = ?2 AND session_id = ?3";
constexpr const char* kSettings = "SELECT key, value FROM settings";
constexpr const char* kSetSetting =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kSchemaVersion = "SELECT version FROM schema_version";
constexpr const char* kCreditedBefore = "SELECT 1 FROM receipts WHERE receipt_id = ?1";
constexpr const char* kPlayerRubies = "SELECT banned, ruby FROM players WHERE username = ?1";
constexpr const char* kTakeReceipt =
    "INSERT INTO receipts (receipt_id, username, product_id, rubies, credited_at, node_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING";
constexpr const char* kAddRubies =
    "UPDATE players SET ruby = ruby + ?2, revision = revision + 1, updated_at = ?3 WHERE username = ?1 "
    "RETURNING ruby, revision";
constexpr const char* kLogReceipt =
    "INSERT INTO receipt_log (seen_at, username, receipt_id, outcome, receipt, peer, node_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kReceiptLog =
    "SELECT seen_at, username, receipt_id, outcome, receipt, peer, node_id FROM receipt_log WHERE username = ?1 "
    "ORDER BY id";
constexpr const char* kRememberProof =
    "INSERT INTO identity_proofs (proof_id, player_id, seen_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING";
constexpr const char* kForgetProofs = "DELETE FROM identity_proofs WHERE seen_at < ?1";
constexpr const char* kIdentityUsername = "SELECT username FROM platform_identities WHERE player_id = ?1";
// Selecting from players makes this insert nothing for an unknown username. DO NOTHING covers both
// unique columns, so neither an identity nor a username that is already linked gets a second link.
constexpr const char* kLinkIdentity =
    "INSERT INTO platform_identities (player_id, username, linked_at) "
    "SELECT ?1, username, ?3 FROM players WHERE username = ?2 ON CONFLICT DO NOTHING";

constexpr double kForgetNodesAfter = 86400;  ///< a node silent this long is dropped with its rows (s)
}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file, const StorageOptions& options)
    : file_(std::filesystem::absolute(file)) {
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
  readers_ = std::make_unique<ConnectionPool<Connection>>(
      options.connections, [this] { return std::make_unique<Connection>(file_, false); });
  writer_ = std::make_unique<Connection>(file_, true);
  writer_->exec("PRAGMA journal_mode = WAL");
  writer_->exec("PRAGMA wal_autocheckpoint = 0");  // checkpointLoop does it
  sqlite3_wal_hook(writer_->handle(), &SqliteStorage::walGrew, this);
  // Uses the writer on this thread, so it has to end before the committer starts and takes that
  // connection over.
  migrate(options.schemaVersion > 0 ? options.schemaVersion : latestSchemaVersion());
  committer_ = std::thread([this] { commitLoop(); });
  checkpointer_ = std::thread([this] { checkpointLoop(); });
}

SqliteStorage::~SqliteStorage() {
  {
    std::lock_guard lock(writeMutex_);
    // Set under the mutex, so that neither thread can miss it between testing its condition and
    // going to sleep.
    stopping_ = true;
  }
  writesWaiting_.notify_one();
  checkpointDue_.notify_one();
  // The committer works off what is still queued before it ends; only after that is the writer
  // free for the last checkpoint.
  committer_.join();
  checkpointer_.join();
  try {
    // Empties the WAL into the database file. A failure loses no commit, as the WAL then stays
    // beside the file and is read at the next open.
    writer_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (...) {
  }
}

std::string SqliteStorage::describe() const { return "sqlite:" + file_.string(); }

void SqliteStorage::migrate(int target) {
  Connection& c = *writer_;
  const ExecSql exec = [&c](const char* sql) { c.exec(sql); };
  // IMMEDIATE takes the write lock at the start, so of two processes opening the file together the
  // second waits, then reads the version the first one reached.
  inTransaction(exec, "BEGIN IMMEDIATE", [&] {
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    c.exec("INSERT INTO schema_version (version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    int version = 0;
    {
      // The inner block ends this query before the steps run, so its read is not left open while
      // they alter tables.
      Query q(c, kSchemaVersion);
      if (q.step()) version = static_cast<int>(q.integer(0));
    }
    migrateSchema(version, target, &Migration::sqlite, exec, describe());
  });
}

template <class F>
auto SqliteStorage::read(F&& f) {
  return readers_->with(std::forward<F>(f));
}

// Queues f and blocks until its batch has ended, which is why the job may hold f and the result by
// reference. A failed job throws out of runWrite, so the result is set whenever it is read. Pass
// severalStatements when f makes more than one change, to have them undone together if it fails.
template <class F>
auto SqliteStorage::write(F&& f, bool severalStatements) {
  using R = decltype(f(*writer_));
  if constexpr (std::is_void_v<R>) {
    WriteJob job{[&](Connection& c) { f(c); }};
    job.severalStatements = severalStatements;
    runWrite(job);
  } else {
    std::optional<R> result;
    WriteJob job{[&](Connection& c) { result.emplace(f(c)); }};
    job.severalStatements = severalStatements;
    runWrite(job);
    return std::move(*result);
  }
}

// SQLite calls this on the committing thread after a commit, with the WAL's length in pages. It
// raises a flag and leaves the copying to the checkpointer. Taking writeMutex_ here cannot
// deadlock the committer, because commitLoop lets go of it before running a batch.
int SqliteStorage::walGrew(void* self, sqlite3*, const char*, int pages) {
  constexpr int kCheckpointPages = 1000;  ///< about 4 MB of 4 KiB pages
  if (pages >= kCheckpointPages) {
    auto* s = static_cast<SqliteStorage*>(self);
    {
      std::lock_guard lock(s->writeMutex_);
      s->checkpointWanted_ = true;
    }
    s->checkpointDue_.notify_one();
  }
  // Any other answer would come back as an error of the commit that set off the hook.
  return SQLITE_OK;
}

void SqliteStorage::queueWrite(WriteJob* job) {
  {
    std::lock_guard lock(writeMutex_);
    pending_.push_back(job);
  }
  writesWaiting_.notify_one();
}

// The job belongs to the caller and only its address is queued, so this must not return before the
// committer has released it. Its error is then thrown again on the caller's own thread.
void SqliteStorage::runWrite(WriteJob& job) {
  queueWrite(&job);
  job.done.acquire();
  if (job.error) std::rethrow_exception(job.error);
}

// Group commit: whatever waits when a commit ends goes into the next transaction together.
void SqliteStorage::commitLoop() {
  std::vector<WriteJob*> batch;
  for (;;) {
    {
      std::unique_lock lock(writeMutex_);
      writesWaiting_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopping, and nothing left to write
      // Takes the whole queue at once and leaves an empty vector in its place, so new writes can
      // gather while this batch commits.
      batch.swap(pending_);
    }
    commitBatch(batch);
    for (auto* j : batch) {
      if (j->then) {
        auto then = std::move(j->then);  // it owns the job: the job ends with it
        then(*j);
      } else {
        j->done.release();
      }
    }
    // The jobs may be gone by now, their owners having been woken, so the pointers are dropped
    // without being followed.
    batch.clear();
  }
}

// Copies the WAL into the database file beside the committer, without waiting for readers (a
// passive checkpoint), so no commit waits for one. It runs whenever the WAL has grown by about
// 4 MB (the committer's WAL hook asks for it), so that each is small, and once a second anyway.
void SqliteStorage::checkpointLoop() {
  std::unique_ptr<Connection> c;
  std::unique_lock lock(writeMutex_);
  while (!stopping_) {
    checkpointDue_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || checkpointWanted_; });
    if (stopping_) break;
    // Cleared before the checkpoint runs, so that growth reported meanwhile asks for another one.
    checkpointWanted_ = false;
    lock.unlock();
    try {
      if (!c) c = std::make_unique<Connection>(file_, false);
      c->exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (...) {
      c.reset();  // tried again next time
    }
    lock.lock();
  }
}

void SqliteStorage::commitBatch(const std::vector<WriteJob*>& batch) {
  Connection& c = *writer_;
  try {
    c.exec("BEGIN IMMEDIATE");
  } catch (...) {
    // Without a transaction no job has run, so the whole batch gets this one error.
    for (auto* j : batch) j->error = std::current_exception();
    return;
  }
  // A job that fails leaves the others' writes in place: SQLite undoes a failed statement by
  // itself, and a job of several writing statements runs in a savepoint of its own.
  for (auto* j : batch) {
    try {
      if (!j->severalStatements) {
        j->op(c);
        continue;
      }
      c.exec("SAVEPOINT job");
      try {
        j->op(c);
        c.exec("RELEASE job");
      } catch (...) {
        j->error = std::current_exception();
        // ROLLBACK TO undoes the job's changes but leaves its savepoint open; the RELEASE after it
        // closes that, so the next job's savepoint is not nested inside.
        c.exec("ROLLBACK TO job");
        c.exec("RELEASE job");
      }
    } catch (...) {
      if (!j->error) j->error = std::current_exception();
    }
  }
  try {
    c.exec("COMMIT");
  } catch (...) {
    auto error = std::current_exception();
    try {
      c.exec("ROLLBACK");
    } catch (...) {
    }
    // A failed commit keeps nothing of the batch, so jobs whose own statements went well are given
    // the error too.
    for (auto* j : batch) j->error = error;
  }
}

int SqliteStorage::schemaVersion() {
  return read([](Connection& c) {
    Query q(c, kSchemaVersion);
    return q.step() ? static_cast<int>(q.integer(0)) : 0;
  });
}

ClaimResult SqliteStorage::claimUsername(std::string_view userName) {
  return write([&](Connection& c) {
    Query(c, kClaim).bind(1, userName).bind(2, nameKey(userName)).bind(3, serverTime()).run();
    return c.changes() == 1 ? ClaimResult::Claimed : ClaimResult::Taken;
  });
}

std::optional<PlayerRecord> SqliteStorage::loadPlayer(std::string_view userName) {
  return read([&](Connection& c) -> std::optional<PlayerRecord> {
    Query q(c, kLoad.c_str());
    q.bind(1, userName);
    if (!q.step()) return std::nullopt;
    PlayerRecord r;
    int col = 0;
    // Walks the same fields in the same order as the column list in kLoad, so col and field
    // advance together. Afterwards col stands on the revision, which is selected last.
    account::forEachPlayerField<account::Stored, account::PlayerFieldNames::Server>(r, [&](const char*, const char*,
                                                                                         auto& value) {
      using T = std::remove_cvref_t<decltype(value)>;
      if constexpr (std::is_same_v<T, std::string>) value = q.text(col);
      else if constexpr (std::is_same_v<T, double>) value = q.real(col);
      else if constexpr (std::is_same_v<T, bool>) value = q.integer(col) != 0;
      else value = static_cast<T>(q.integer(col));
      ++col;
    });
    r.revision = q.integer(col);
    return r;
  });
}

namespace {
// Tries the update first and looks for the reason only when no row changed. Based on revision 7, a
// record at 7 is stored and answers 8, while a record already at 8 answers Stale with 8. A ban is
// reported ahead of a stale revision.
StoreOutcome store(Connection& c, const account::UserInformationSentSerializable& r, int64_t basedOnRevision) {
  {
    Query update(c, kStore.c_str());
    int n = 1;
    update.bind(n++, r.userName);
    account::forEachPlayerField<account::Taken>(r, [&](const char*, const char*, const auto& value) {
      update.bind(n++, value);
    });
    update.bind(n++, serverTime());
    update.bind(n++, basedOnRevision);
    update.run();
  }
  if (c.changes() == 1) return StoreOutcome{StoreResult::Stored, basedOnRevision + 1};
  Query q(c, kRevision);
  q.bind(1, r.userName);
  if (!q.step()) return StoreOutcome{StoreResult::NotFound, 0};
  return StoreOutcome{q.integer(1) != 0 ? StoreResult::Banned : StoreResult::Stale, q.integer(0)};
}
}  // namespace

StoreOutcome SqliteStorage::storePlayer(const account::UserInformationSentSerializable& r, int64_t basedOnRevision) {
  return write([&](Connection& c) { return store(c, r, basedOnRevision); });
}

void SqliteStorage::storePlayerAsync(const account::UserInformationSentSerializable& r, int64_t basedOnRevision,
                                     StoreDone done) {
  struct Pending {
    WriteJob job;
    account::UserInformationSentSerializable record;
    StoreOutcome outcome;
  };
  // The caller goes on before the write happens, so the record is copied into a heap object that
  // also holds the job and the outcome.
  auto* p = new Pending{{}, r, {}};
  p->job.op = [p, basedOnRevision](Connection& c) { p->outcome = store(c, p->record, basedOnRevision); };
  // Runs on the committer thread after the batch has ended, so a slow `done` holds up the next
  // batch. When job.error is set the outcome means nothing: it may be the default, or describe a
  // store whose commit failed. The Pending is freed when this returns.
  p->job.then = [p, done = std::move(done)](WriteJob& job) {
    std::unique_ptr<Pending> owned(p);
    done(job.error, p->outcome);
  };
  queueWrite(&p->job);
}

bool SqliteStorage::setBanned(std::string_view userName, bool banned) {
  return write([&](Connection& c) {
    Query(c, kBan).bind(1, userName).bind(2, banned).bind(3, serverTime()).run();
    return c.changes() == 1;
  });
}

void SqliteStorage::registerNode(const std::string& nodeId, double leaseSeconds) {
  write(
      [&](Connection& c) {
        const double now = serverTime();
        Query(c, kLease).bind(1, nodeId).bind(2, now + leaseSeconds).run();
        // Rows under this node's id are from an earlier run, whose sessions have ended with it.
        Query(c, kClearNode).bind(1, nodeId).run();
        Query(c, kDropOldNodes).bind(1, now - kForgetNodesAfter).run();
        // Has to follow the removal of old nodes, as it drops the presence rows whose node is no
        // longer listed.
        Query(c, kDropOrphans).run();
      },
      true);
}

void SqliteStorage::renewNode(const std::string& nodeId, double leaseSeconds) {
  write([&](Connection& c) { Query(c, kLease).bind(1, nodeId).bind(2, serverTime() + leaseSeconds).run(); });
}

void SqliteStorage::removeNode(const std::string& nodeId) {
  write(
      [&](Connection& c) {
        Query(c, kClearNode).bind(1, nodeId).run();
        Query(c, kDropNode).bind(1, nodeId).run();
      },
      true);
}

// True when this session now holds the player's presence row, newly inserted or taken over. With
// another node's lease ending at 100, a call at time 100 changes nothing and answers false, while
// one at 101 takes the row.
bool SqliteStorage::enterPlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) {
  return write([&](Connection& c) {
    Query(c, kEnterPlay).bind(1, userName).bind(2, nodeId).bind(3, sessionId).bind(4, serverTime()).run();
    return c.changes() == 1;
  });
}

void SqliteStorage::leavePlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) {
  write([&](Connection& c) { Query(c, kLeavePlay).bind(1, userName).bind(2, nodeId).bind(3, sessionId).run(); });
}

std::map<std::string, std::string> SqliteStorage::settings() {
  return read([](Connection& c) {
    std::map<std::string, std::string> out;
    Query q(c, kSettings);
    while (q.step()) out[q.text(0)] = q.text(1);
    return out;
  });
}

void SqliteStorage::setSetting(const std::string& key, const std::string& value) {
  write([&](Connection& c) { Query(c, kSetSetting).bind(1, key).bind(2, value).run(); });
}

namespace {
void logLine(Connection& c, const ReceiptSeen& seen) {
  Query(c, kLogReceipt)
      .bind(1, seen.seenAt)
      .bind(2, seen.userName)
      .bind(3, seen.receiptId)
      .bind(4, seen.outcome)
      .bind(5, seen.receipt)
      .bind(6, seen.peer)
      .bind(7, seen.nodeId)
      .run();
}

std::string linkedName(Connection& c, const std::string& playerId) {
  Query q(c, kIdentityUsername);
  q.bind(1, playerId);
  return q.step() ? q.text(0) : std::string();
}
}  // namespace

// The committer runs every write alone, so the player's row needs no lock of its own here.
CreditOutcome SqliteStorage::creditReceipt(const ReceiptCredit& credit) {
  // Runs as a job of several statements, so an error in any step, the log line included, takes
  // back the receipt id and the rubies as well. One `now` stamps the receipt, the player's row and
  // the log alike.
  return write(
      [&](Connection& c) {
        const double now = serverTime();
        CreditSteps steps;
        steps.creditedBefore = [&] {
          Query q(c, kCreditedBefore);
          q.bind(1, credit.receiptId);
          return q.step();
        };
        steps.holdPlayer = [&]() -> std::optional<CreditSteps::Player> {
          Query q(c, kPlayerRubies);
          q.bind(1, credit.userName);
          if (!q.step()) return std::nullopt;
          return CreditSteps::Player{q.integer(0) != 0, static_cast<int32_t>(q.integer(1))};
        };
        steps.takeReceiptId = [&] {
          Query(c, kTakeReceipt)
              .bind(1, credit.receiptId)
              .bind(2, credit.userName)
              .bind(3, credit.productId)
              .bind(4, credit.rubies)
              .bind(5, now)
              .bind(6, credit.nodeId)
              .run();
          return c.changes() == 1;
        };
        steps.addRubies = [&] {
          // RETURNING hands back the total and the revision from the update itself, so no second
          // read is needed.
          Query q(c, kAddRubies);
          q.bind(1, credit.userName).bind(2, credit.rubies).bind(3, now);
          if (!q.step()) throw StorageError("the player's row went away during a credit");
          return CreditOutcome{CreditResult::Credited, static_cast<int32_t>(q.integer(0)), q.integer(1)};
        };
        steps.log = [&](CreditResult result) {
          logLine(c, {now, credit.userName, credit.receiptId, toString(result), credit.receipt, credit.peer, credit.nodeId});
        };
        return creditInOrder(credit, steps);
      },
      true);
}

void SqliteStorage::logReceipt(const ReceiptSeen& seen) {
  write([&](Connection& c) { logLine(c, seen); });
}

std::vector<ReceiptSeen> SqliteStorage::receiptLog(std::string_view userName) {
  return read([&](Connection& c) {
    std::vector<ReceiptSeen> out;
    Query q(c, kReceiptLog);
    q.bind(1, userName);
    while (q.step()) out.push_back({q.real(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)});
    return out;
  });
}

bool SqliteStorage::rememberIdentityProof(const std::string& proofId, const std::string& playerId, double forgetBefore) {
  return write(
      [&](Connection& c) {
        // Forgetting comes first, so a proof outside the window does not block its id: with
        // forgetBefore 1000, one seen at 999 is dropped and may be recorded again, while one seen
        // at 1000 makes the insert do nothing and the answer false.
        Query(c, kForgetProofs).bind(1, forgetBefore).run();
        Query(c, kRememberProof).bind(1, proofId).bind(2, playerId).bind(3, serverTime()).run();
        return c.changes() == 1;
      },
      true);
}

std::string SqliteStorage::identityUsername(const std::string& playerId) {
  return read([&](Connection& c) { return linkedName(c, playerId); });
}

std::string SqliteStorage::linkIdentity(const std::string& playerId, std::string_view userName) {
  return write([&](Connection& c) {
    // The insert's own result is not looked at; the link is read back instead. The answer is
    // therefore the name this identity is linked to, which may be an earlier one than asked for,
    // or empty when the player does not exist or the username belongs to another identity.
    Query(c, kLinkIdentity).bind(1, playerId).bind(2, userName).bind(3, serverTime()).run();
    return linkedName(c, playerId);
  });
}

}  // namespace accountserver
