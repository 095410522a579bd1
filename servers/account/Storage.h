#pragma once
// Where brakora-account keeps its accounts, its switches and who is in play. Two kinds behind one
// interface: SQLite (one file, the default) and PostgreSQL (which several server processes may
// share). Every call is blocking and thread-safe; a call that writes returns once the write is
// durable. Failures of the database are StorageError.
//
// In play: a username is in play while a row of `presence` names it and the node (server
// process) that holds it renews its lease. A node clears its own rows when it starts, so a
// restarted node never blocks its former players; the rows of a node that died lapse with its
// lease.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/account/UserInformationSentSerializable.h"
#include "servers/account/PlayerRecord.h"
#include "servers/account/ReceiptLedger.h"

namespace accountserver {

class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ClaimResult { Claimed, Taken };

enum class StoreResult {
  Stored,
  Stale,     ///< the record was written by someone else since `basedOnRevision`
  Banned,    ///< banned players' records are not written
  NotFound,
};

struct StoreOutcome {
  StoreResult result = StoreResult::NotFound;
  int64_t revision = 0;  ///< the record's revision after the call
};

struct StorageOptions {
  int connections = 8;      ///< most database connections held at once
  int schemaVersion = 0;    ///< migrate up to this version; 0 = the newest (tests use older ones)
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The database's address without any password, for logs.
  virtual std::string describe() const = 0;
  virtual int schemaVersion() = 0;
  // True when a read is answered in microseconds inside this process (a local file), so that
  // an I/O thread may run it itself instead of handing it to a database thread.
  virtual bool quickReads() const { return false; }

  // Players. Names are unique regardless of letter case; look-ups are exact.
  virtual ClaimResult claimUsername(std::string_view userName) = 0;
  virtual std::optional<PlayerRecord> loadPlayer(std::string_view userName) = 0;
  // Writes the values a client may change (never the ban), only while the stored revision is
  // still `basedOnRevision`.
  virtual StoreOutcome storePlayer(const account::UserInformationSentSerializable& record, int64_t basedOnRevision) = 0;
  // The same store without a thread waiting for it, where the storage has such a path (SQLite's
  // committer, when storesAsync()): `done` runs on a storage thread once the outcome is durable
  // (or the write failed: `error` is set).
  using StoreDone = std::function<void(std::exception_ptr error, StoreOutcome outcome)>;
  virtual bool storesAsync() const { return false; }
  virtual void storePlayerAsync(const account::UserInformationSentSerializable& record, int64_t basedOnRevision,
                                StoreDone done);
  // False when no such player exists.
  virtual bool setBanned(std::string_view userName, bool banned) = 0;

  // Nodes and presence. A lease runs `leaseSeconds` from now on the database's clock.
  virtual void registerNode(const std::string& nodeId, double leaseSeconds) = 0;
  virtual void renewNode(const std::string& nodeId, double leaseSeconds) = 0;
  virtual void removeNode(const std::string& nodeId) = 0;
  // True when the username is now in play for this node's session (or already was); false while
  // another session of a live node holds it.
  virtual bool enterPlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) = 0;
  virtual void leavePlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) = 0;

  // Purchases (ReceiptLedger.h). A credit adds the rubies and records the receipt and its log
  // line in one transaction; every other receipt seen goes into the log through logReceipt.
  virtual CreditOutcome creditReceipt(const ReceiptCredit& credit) = 0;
  virtual void logReceipt(const ReceiptSeen& seen) = 0;
  // The log's lines for one username, oldest first.
  virtual std::vector<ReceiptSeen> receiptLog(std::string_view userName) = 0;

  // Platform identities. True when the proof (its id: a digest of its signature) was not seen
  // before and is now remembered; proofs seen before `forgetBefore` (server time) are dropped.
  virtual bool rememberIdentityProof(const std::string& proofId, const std::string& playerId, double forgetBefore) = 0;
  // The username the platform player id is linked to; empty: none.
  virtual std::string identityUsername(const std::string& playerId) = 0;
  // Links the id to an existing player unless either is linked already; answers the username the
  // id is linked to after the call (empty: it stays unlinked).
  virtual std::string linkIdentity(const std::string& playerId, std::string_view userName) = 0;

  // Server switches, as texts by key (ServerSettings gives them meaning).
  virtual std::map<std::string, std::string> settings() = 0;
  virtual void setSetting(const std::string& key, const std::string& value) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://"). Creates or migrates the schema.
std::unique_ptr<Storage> openStorage(const std::string& url, const StorageOptions& options = {});

// The server's clock in seconds since 1970, as sent in `timeStamp`.
double serverTime();

}  // namespace accountserver
