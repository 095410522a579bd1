#pragma once
// The identity validation answer of the iOS road (plain JSON), fields in this order.
#include <string>
#include <string_view>

namespace account {

struct ServerResponseMessageGameCenter {
  bool isValidGameCenterPlayer = false;  ///< the signature proves the identity
  std::string playerUsername;            ///< the username linked to the identity
  bool createAnewUser = false;           ///< no username is linked to it yet

  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    f("isValidGameCenterPlayer", self.isValidGameCenterPlayer);
    f("playerUsername", self.playerUsername);
    f("createAnewUser", self.createAnewUser);
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record.
  static ServerResponseMessageGameCenter fromJson(std::string_view text);
};

}  // namespace account
