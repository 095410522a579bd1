#pragma once
// Who is in play: at most one connection per username, across every node that shares the
// database. This node's own sessions are also kept in memory, so a second connection here is
// answered at once and a row left behind by a session of this node (its removal failed) never
// blocks the name: the node knows that session is gone and takes the row over.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "servers/account/Storage.h"

namespace accountserver {

class PresenceRegistry {
 public:
  PresenceRegistry(Storage& storage, std::string nodeId) : storage_(storage), nodeId_(std::move(nodeId)) {}

  // Blocking. True when `sessionId` now holds the username; throws StorageError.
  bool enter(const std::string& userName, int64_t sessionId);
  // Blocking; throws StorageError (the local entry is gone all the same).
  void leave(const std::string& userName, int64_t sessionId);


 private:
  Storage& storage_;
  const std::string nodeId_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, int64_t> local_;  ///< username -> session of this node
};

}  // namespace accountserver
