#pragma once
// Storage on a PostgreSQL server through libpq: a pool of connections, each with its statements
// prepared once. Every write is one statement in its own transaction, so it is durable when the
// call returns; PostgreSQL's own group commit serves many writers at once. Several brakora-account
// processes may share one database: names, records and presence are decided by the database.
#include <memory>
#include <string>

#include "servers/account/ConnectionPool.h"
#include "servers/account/Storage.h"

namespace accountserver {

class PostgresStorage final : public Storage {
 public:
  PostgresStorage(const std::string& url, const StorageOptions& options);
  ~PostgresStorage() override;

  std::string describe() const override { return description_; }
  int schemaVersion() override;
  ClaimResult claimUsername(std::string_view userName) override;
  std::optional<PlayerRecord> loadPlayer(std::string_view userName) override;
  StoreOutcome storePlayer(const account::UserInformationSentSerializable& record, int64_t basedOnRevision) override;
  bool setBanned(std::string_view userName, bool banned) override;
  void registerNode(const std::string& nodeId, double leaseSeconds) override;
  void renewNode(const std::string& nodeId, double leaseSeconds) override;
  void removeNode(const std::string& nodeId) override;
  bool enterPlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) override;
  void leavePlay(std::string_view userName, const std::string& nodeId, int64_t sessionId) override;
  CreditOutcome creditReceipt(const ReceiptCredit& credit) override;
  void logReceipt(const ReceiptSeen& seen) override;
  std::vector<ReceiptSeen> receiptLog(std::string_view userName) override;
  bool rememberIdentityProof(const std::string& proofId, const std::string& playerId, double forgetBefore) override;
  std::string identityUsername(const std::string& playerId) override;
  std::string linkIdentity(const std::string& playerId, std::string_view userName) override;
  std::map<std::string, std::string> settings() override;
  void setSetting(const std::string& key, const std::string& value) override;

  class Connection;

 private:
  template <class F>
  auto with(F&& f);
  void migrate(int target);

  std::string url_;
  std::string description_;
  std::unique_ptr<ConnectionPool<Connection>> pool_;
};

}  // namespace accountserver
