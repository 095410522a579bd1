#pragma once
// What the game socket's requests do, apart from the socket: claim a username, answer the stored
// record (and put the username in play for the asking connection), store a record. Every call
// blocks on the database, so the socket runs them on the database threads; each answers the
// reply text for the client and never throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "protocol/account/UserInformationSentSerializable.h"
#include "servers/account/AccountMetrics.h"
#include "servers/account/PresenceRegistry.h"
#include "servers/account/Storage.h"

namespace accountserver {

// What the server remembers about one connection.
struct SessionState {
  int64_t id = 0;
  std::string inPlay;     ///< the username this connection fetched and holds; empty: none
  int64_t revision = 0;   ///< the revision of that record as this connection last saw it
};

class AccountService {
 public:
  AccountService(Storage& storage, PresenceRegistry& presence, std::shared_ptr<spdlog::logger> log,
                 AccountMetrics* metrics = nullptr)
      : storage_(storage), presence_(presence), log_(std::move(log)), metrics_(metrics) {}

  std::string createUser(std::string_view userName);
  std::string getPlayerData(SessionState& session, std::string_view userName);
  // The same answer without waiting on anything, when that can be had: the connection already
  // holds the name and the storage reads quickly. Nothing when getPlayerData must run instead.
  std::optional<std::string> getPlayerDataQuickly(SessionState& session, std::string_view userName);
  std::string setPlayerData(SessionState& session, const account::UserInformationSentSerializable& record);
  // setPlayerData in two halves, for a store that completes on its own (Storage::storesAsync):
  // the reply when the store is refused before any writing, then the reply for its outcome.
  std::optional<std::string> refuseStore(const SessionState& session, const account::UserInformationSentSerializable& record);
  std::string storeReply(SessionState& session, const account::UserInformationSentSerializable& record,
                         std::exception_ptr error, const StoreOutcome& outcome);
  Storage& storage() { return storage_; }
  // The connection is gone: its username leaves play.
  void endSession(SessionState& session);

 private:
  Storage& storage_;
  PresenceRegistry& presence_;
  std::shared_ptr<spdlog::logger> log_;
  AccountMetrics* metrics_;
  void databaseError() {
    if (metrics_) metrics_->databaseError();
  }
};

}  // namespace accountserver
