#pragma once
// A real brakora-account process for a test: local keys, certificates and configuration in a
// temporary folder, on SQLite or on a PostgreSQL server of the test's own, with extra [account]
// settings (short expiries and the like). Also runs its admin commands and posts to its HTTPS
// endpoints with the certificate checked against the local authority.
#include <map>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "protocol/account/FrameCodec.h"
#include "support/GameClient.h"
#include "support/Postgres.h"
#include "support/Process.h"
#include "support/TestSupport.h"

namespace accounttest {

enum class Backend { Sqlite, Postgres };
std::string backendName(Backend b);
inline void PrintTo(Backend b, std::ostream* os) { *os << backendName(b); }

struct HttpsAnswer {
  unsigned status = 0;
  std::string body;
};
// One HTTPS request to 127.0.0.1:`port`, the server's certificate checked against `caFile`.
HttpsAnswer httpsPost(const std::filesystem::path& caFile, uint16_t port, const std::string& target,
                      const std::string& body, const std::string& method = "POST");

class AccountServerFixture {
 public:
  // `accountSettings` are TOML lines for the [account] section, such as "idle_timeout = 1".
  explicit AccountServerFixture(Backend backend, std::vector<std::string> accountSettings = {});
  ~AccountServerFixture();

  void start();
  // Starts brakora-rooms on this server's configuration, its log in `logFile`, and waits until it
  // listens. A UDP port looked up as free can be taken before the rooms server binds it (by any
  // test's server on a port of the system's choosing); then it starts again on another port, and
  // the configuration's devices are pointed there.
  std::unique_ptr<testsupport::Process> startRooms(const std::filesystem::path& logFile);
  // The next start runs the server with at most `count` open descriptors (through prlimit).
  void limitDescriptors(size_t count) { descriptorLimit_ = count; }
  void kill9();   // SIGKILL, no clean-up at all
  int stop();     // SIGTERM; the exit code
  bool running() { return server_ && server_->running(); }
  std::string log() const { return server_ ? server_->log() : std::string(); }
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = 10s);

  GameClient connect() const { return GameClient(env_.gamePort, codec_); }
  // Runs `brakora-account admin WORDS...`; its exit code, with what it printed in `output`.
  int admin(const std::vector<std::string>& words, std::string* output = nullptr) const;
  // The player's stored record as `admin player NAME` prints it, by field ("ruby" -> "100");
  // empty when there is no such player.
  std::map<std::string, std::string> storedRecord(const std::string& name) const;
  HttpsAnswer post(const std::string& target, const std::string& body, const std::string& method = "POST") const;
  // The same to any HTTPS port of the server.
  HttpsAnswer postTo(uint16_t port, const std::string& target, const std::string& body,
                     const std::string& method = "POST") const;
  // Posts the form {rec: REC} to the validation endpoint (the receipt port, path "/").
  HttpsAnswer validate(const std::string& rec, const std::string& method = "POST") const;
  // A receipt of the local desktop store (signed with its key) for a store product; a fresh
  // order id when none is given.
  std::string storeReceipt(const std::string& storeProductId, std::string orderId = {}) const;

  // A second server on the same database: the same keys, other ports and another node id; with
  // `settings`, those [account] lines instead of the first server's.
  std::unique_ptr<AccountServerFixture> sibling(const std::string& nodeId,
                                                const std::optional<std::vector<std::string>>& settings = {}) const;

  const account::FrameCodec& codec() const { return codec_; }
  const testsupport::LocalEnv& env() const { return env_; }
  const std::string& db() const { return db_; }
  testsupport::PostgresServer* postgres() const { return postgres_.get(); }

 private:
  AccountServerFixture(const AccountServerFixture& first, const std::string& nodeId,
                       const std::optional<std::vector<std::string>>& settings);
  void writeConfig();
  void newPorts();  ///< other free game, version and receipt ports, in the configuration too

  std::unique_ptr<testsupport::TempDir> dir_;
  std::shared_ptr<testsupport::PostgresServer> postgres_;  ///< shared with siblings
  std::string db_;  ///< before env_: making env_ sets it
  testsupport::LocalEnv env_;
  std::vector<std::string> settings_;
  account::FrameCodec codec_;
  std::unique_ptr<testsupport::Process> server_;
  int starts_ = 0;
  size_t descriptorLimit_ = 0;
  bool started_ = false;  ///< once: later starts are restarts on the same ports
};

}  // namespace accounttest
