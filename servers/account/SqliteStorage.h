#pragma once
// Storage in one SQLite file in WAL mode. Reads run on a small pool of connections side by side;
// writes go to one committer thread with its own connection, which commits them in groups: every
// write that arrives while a commit is under way joins the next transaction, so one sync to disk
// serves many players (synchronous=FULL, so a reply sent after the commit survives a crash of the
// machine too). A third thread checkpoints the WAL beside them.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "servers/account/ConnectionPool.h"
#include "servers/account/Storage.h"

struct sqlite3;

namespace accountserver {

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(const std::filesystem::path& file, const StorageOptions& options);
  ~SqliteStorage() override;

  std::string describe() const override;
  int schemaVersion() override;
  bool quickReads() const override { return true; }
  ClaimResult claimUsername(std::string_view userName) override;
  std::optional<PlayerRecord> loadPlayer(std::string_view userName) override;
  StoreOutcome storePlayer(const account::UserInformationSentSerializable& record, int64_t basedOnRevision) override;
  bool storesAsync() const override { return true; }
  void storePlayerAsync(const account::UserInformationSentSerializable& record, int64_t basedOnRevision,
                        StoreDone done) override;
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
  struct WriteJob {
    std::function<void(Connection&)> op;
    std::exception_ptr error;
    std::binary_semaphore done{0};          ///< a blocking caller waits here...
    std::function<void(WriteJob&)> then;    ///< ...or this runs on the committer once it is written
    bool severalStatements = false;         ///< runs in a savepoint, so that it fails whole
  };
  template <class F>
  auto read(F&& f);
  template <class F>
  auto write(F&& f, bool severalStatements = false);
  void runWrite(WriteJob& job);
  void queueWrite(WriteJob* job);
  void commitLoop();
  void checkpointLoop();
  static int walGrew(void* self, sqlite3* db, const char* name, int pages);
  void commitBatch(const std::vector<WriteJob*>& batch);
  void migrate(int target);

  std::filesystem::path file_;
  std::unique_ptr<Connection> writer_;

  std::unique_ptr<ConnectionPool<Connection>> readers_;

  std::mutex writeMutex_;
  std::condition_variable writesWaiting_;
  std::vector<WriteJob*> pending_;
  bool stopping_ = false;
  std::condition_variable checkpointDue_;
  bool checkpointWanted_ = false;
  std::thread committer_;
  std::thread checkpointer_;
};

}  // namespace accountserver
