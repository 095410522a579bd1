/*
 * Reserves a username in memory, then in the database, and undoes the reservation when the
 * database refuses or throws. The mutex is released before storage calls, so a slow database does
 * not block other names.
 */
#include "servers/account/PresenceRegistry.h"

namespace accountserver {

bool PresenceRegistry::enter(const std::string& userName, int64_t sessionId) {
  {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = local_.try_emplace(userName, sessionId);
    if (!inserted && it->second != sessionId) return false;
  }
  bool entered = false;
  try {
    entered = storage_.enterPlay(userName, nodeId_, sessionId);
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (auto it = local_.find(userName); it != local_.end() && it->second == sessionId) local_.erase(it);
    throw;
  }
  if (!entered) {
    std::lock_guard lock(mutex_);
    if (auto it = local_.find(userName); it != local_.end() && it->second == sessionId) local_.erase(it);
  }
  return entered;
}

void PresenceRegistry::leave(const std::string& userName, int64_t sessionId) {
  {
    std::lock_guard lock(mutex_);
    // Comparing the session keeps a late leave from removing a newer session's entry.
    if (auto it = local_.find(userName); it != local_.end() && it->second == sessionId) local_.erase(it);
  }
  storage_.leavePlay(userName, nodeId_, sessionId);
}

}  // namespace accountserver
