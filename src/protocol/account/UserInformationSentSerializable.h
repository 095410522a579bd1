#pragma once
// The player record as the client sends it to be stored: the fields the list of
// PlayerRecordFields.h marks Sent, in its order. It carries no
// `timeStamp` and no `dailyRepsGiveAway`; `isUserBanned` is always sent false and the server
// never takes it.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/account/PlayerRecordFields.h"

namespace account {

struct UserInformationSentSerializable {
  std::string userName;
  int32_t coin = 0;
  int32_t ruby = 0;
  double lastTimeKicked = 0;  ///< server time of the player's last paid kick (s since 1970)
  bool isUserBanned = false;
  int32_t rep = 0;
  int32_t driftMax = 0;
  std::string equipedProducts;
  std::string boughtProducts;

  // The fields in the order they travel (PlayerRecordFields.h; see JsonFields.h).
  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    forEachPlayerField<Sent>(self, [&f](const char* name, const char*, auto& value) { f(name, value); });
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record; absent fields keep their defaults.
  static UserInformationSentSerializable fromJson(std::string_view text);

  bool operator==(const UserInformationSentSerializable&) const = default;
};

}  // namespace account
