/*
 * Two maps answer the queries, while one queue in time order, filled by record(), tells expire()
 * what to drop. Only record() drops old entries, so both queries compare times themselves and
 * ignore stale ones. Callers must pass a `now` that never runs backwards, or the front of the
 * queue is no longer the oldest entry.
 */
#include "servers/rooms/Kicks.h"

#include <algorithm>

namespace roomserver {

double Kicks::waitBeforeKicking(std::span<const std::string> kicker, double now) const {
  // Starting at 0 hides stale entries: with a cool-down of 30, a kick at 100 gives 20 at time 110,
  // but -10 at 140, which leaves 0.
  double wait = 0;
  for (const std::string& id : kicker)
    if (auto it = lastKick_.find(id); it != lastKick_.end()) wait = std::max(wait, it->second + cooldown_ - now);
  return wait;
}

bool Kicks::shutOut(const std::string& room, std::span<const std::string> player, double now) const {
  for (const std::string& id : player)
    if (auto it = shutOut_.find({room, id}); it != shutOut_.end() && now - it->second < cooldown_) return true;
  return false;
}

void Kicks::record(std::span<const std::string> kicker, const std::string& room, std::span<const std::string> kicked,
                   double now) {
  expire(now);
  for (const std::string& id : kicker) {
    lastKick_[id] = now;
    byTime_.push_back({now, true, id, {}});
  }
  for (const std::string& id : kicked) {
    shutOut_[{room, id}] = now;
    byTime_.push_back({now, false, id, room});
  }
}

void Kicks::expire(double now) {
  while (!byTime_.empty() && now - byTime_.front().at >= cooldown_) {
    const Entry& e = byTime_.front();
    // A later entry of the same identity stays.
    if (e.kicker) {
      if (auto it = lastKick_.find(e.identity); it != lastKick_.end() && it->second == e.at) lastKick_.erase(it);
    } else if (auto it = shutOut_.find({e.room, e.identity}); it != shutOut_.end() && it->second == e.at) {
      shutOut_.erase(it);
    }
    byTime_.pop_front();
  }
}

}  // namespace roomserver
