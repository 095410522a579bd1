#pragma once
// The version server's answer (sent as AES ciphertext): the lowest client versions allowed, the
// maintenance and kick switches and the largest room a player may create.
#include <cstdint>
#include <string>
#include <string_view>

namespace account {

struct ServerResponseMessageVersion {
  std::string appVersionAndroid;    ///< lowest client version allowed on Android ("4.2")
  std::string appVersioniOS;        ///< the same for iOS
  bool maintenance = false;
  bool kickStatus = true;           ///< paid kicking is enabled
  int32_t maxNumOfPlayerInRoom = 15;

  // The fields in the order they travel (see JsonFields.h).
  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    f("appVersionAndroid", self.appVersionAndroid);
    f("appVersioniOS", self.appVersioniOS);
    f("maintenance", self.maintenance);
    f("kickStatus", self.kickStatus);
    f("maxNumOfPlayerInRoom", self.maxNumOfPlayerInRoom);
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record; absent fields keep their defaults.
  static ServerResponseMessageVersion fromJson(std::string_view text);

  bool operator==(const ServerResponseMessageVersion&) const = default;
};

}  // namespace account
