#pragma once
// The room this device is in, and one row of a lobby's room list.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime/Player.h"
#include "protocol/realtime/Messages.h"

namespace realtime {

using protocol::RoomOptions;

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
};

class Room {
 public:
  const std::string& name() const { return name_; }
  const RoomOptions& options() const { return options_; }
  int maxPlayers() const { return options_.maxPlayers; }
  bool isOpen() const { return options_.open; }
  bool isVisible() const { return options_.visible; }

  // Every player, the local one included, in actor order (the order players joined).
  const std::vector<Player>& players() const { return players_; }
  std::vector<const Player*> otherPlayers() const;
  const Player* player(int32_t actorId) const;
  size_t playerCount() const { return players_.size(); }
  // The player with the lowest actor id; it owns the scene's views.
  int32_t masterClientId() const { return players_.empty() ? 0 : players_.front().actorId; }

  const Properties& properties() const { return properties_; }

 private:
  friend class RealtimeClient;
  Player* findPlayer(int32_t actorId);
  std::string name_;
  RoomOptions options_;
  std::vector<Player> players_;
  Properties properties_;
};

}  // namespace realtime
