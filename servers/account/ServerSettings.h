#pragma once
// The switches an operator sets with `brakora-account admin` and the version endpoint hands to
// every client: lowest client versions, maintenance, the kick switch and the room-size limit.
// They live in the database, so every node answers the same and a change needs no restart.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "protocol/account/ServerResponseMessageVersion.h"

namespace accountserver {

class Storage;

struct ServerSettings {
  static constexpr int32_t kMinRoomSize = 1;
  static constexpr int32_t kMaxRoomSize = 255;

  std::string appVersionAndroid = "4.2";
  std::string appVersioniOS = "4.2";
  bool maintenance = false;
  bool kickStatus = true;
  int32_t maxNumOfPlayerInRoom = 15;

  // Stored values that do not read (written by hand) keep their defaults.
  static ServerSettings fromStored(const std::map<std::string, std::string>& stored);
  static ServerSettings load(Storage& storage);

  account::ServerResponseMessageVersion toVersionMessage() const;

  // Each checks its value and stores it; std::invalid_argument says what is wrong.
  static void setMaintenance(Storage& storage, bool on);
  static void setKickStatus(Storage& storage, bool on);
  static void setMinimumVersion(Storage& storage, std::string_view platform, std::string_view version);
  static void setRoomSizeLimit(Storage& storage, int64_t players);
};

}  // namespace accountserver
