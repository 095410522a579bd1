#pragma once
// The player record as the game server sends it in answer to a fetch: the fields the list of
// PlayerRecordFields.h marks Fetched, in its order.
// `timeStamp` is the server's clock in Unix seconds; `lastTimeKicked` is on the same clock.
// Product lists are product ids joined by ",".
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/account/PlayerRecordFields.h"

namespace account {

struct UserInformationSerializable {
  double timeStamp = 0;          ///< server time when the record was sent (s since 1970)
  std::string userName;
  int32_t coin = 0;
  int32_t ruby = 0;
  double lastTimeKicked = 0;     ///< server time of the player's last paid kick (s since 1970)
  bool isUserBanned = false;
  int32_t rep = 0;
  int32_t driftMax = 0;
  int32_t dailyRepsGiveAway = 0;
  std::string equipedProducts;
  std::string boughtProducts;

  // The fields in the order they travel (PlayerRecordFields.h; see JsonFields.h).
  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    forEachPlayerField<Fetched>(self, [&f](const char* name, const char*, auto& value) { f(name, value); });
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record; absent fields keep their defaults.
  static UserInformationSerializable fromJson(std::string_view text);

  bool operator==(const UserInformationSerializable&) const = default;
};

}  // namespace account
