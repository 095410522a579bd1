#pragma once
// Storage in one SQLite file in WAL mode. Reads run on a small pool of connections side by side;
// writes go through one connection and are committed in groups: every write that arrives while a
// commit is under way joins the next transaction, so one sync to disk serves many players
// (synchronous=FULL, so a reply sent after the commit survives a crash of the machine too).
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "servers/account/ConnectionPool.h"
#include "servers/account/Storage.h"

namespace accountserver {

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(const std::filesystem::path& file, const StorageOptions& options);
  ~SqliteStorage() override;

  std::string describe() const override;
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
  std::map<std::string, std::string> settings() override;
  void setSetting(const std::string& key, const std::string& value) override;

  class Connection;

 private:
  struct WriteJob {
    std::function<void(Connection&)> op;
    std::exception_ptr error;
    bool done = false;
  };
  template <class F>
  auto read(F&& f);
  template <class F>
  auto write(F&& f);
  void runWrite(WriteJob& job);
  void commitBatch(const std::vector<WriteJob*>& batch);
  void migrate(int target);

  std::filesystem::path file_;
  std::unique_ptr<Connection> writer_;

  std::unique_ptr<ConnectionPool<Connection>> readers_;

  std::mutex writeMutex_;
  std::condition_variable batchDone_;
  std::vector<WriteJob*> pending_;
  bool committing_ = false;
};

}  // namespace accountserver
