#pragma once
// What makes a paid kick hold on the service's side, on the service's own clock: who kicked when
// (a kicker may kick again only once the cool-down has passed since its last kick) and who was
// kicked out of which room (shut out of that room until the cool-down has passed).
//
// A player is known by several identities at once (its session, its name), and a rule holds when
// it holds for any of them: a kicker who changes its name within the session, or comes back under
// the same name, is still the same kicker. Entries expire with the cool-down, so the book holds no
// more than the kicks of the last cool-down.
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>

namespace roomserver {

class Kicks {
 public:
  explicit Kicks(double cooldownSeconds) : cooldown_(cooldownSeconds) {}
  double cooldown() const { return cooldown_; }

  // Seconds until any of these identities may kick again (0: now).
  double waitBeforeKicking(std::span<const std::string> kicker, double now) const;
  // Whether any of these identities was kicked out of `room` less than the cool-down ago.
  bool shutOut(const std::string& room, std::span<const std::string> player, double now) const;
  // A kick done now: the kicker's time, and the kicked player shut out of the room.
  void record(std::span<const std::string> kicker, const std::string& room, std::span<const std::string> kicked,
              double now);

  size_t entries() const { return lastKick_.size() + shutOut_.size(); }

 private:
  void expire(double now);

  double cooldown_;  ///< s
  std::map<std::string, double> lastKick_;                     ///< identity -> time of its last kick
  std::map<std::pair<std::string, std::string>, double> shutOut_;  ///< (room, identity) -> kicked at
  struct Entry {
    double at;
    bool kicker;
    std::string identity, room;
  };
  std::deque<Entry> byTime_;  ///< every entry in the order it was made, to expire the oldest first
};

}  // namespace roomserver
