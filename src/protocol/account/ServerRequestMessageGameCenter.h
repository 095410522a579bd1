#pragma once
// The identity validation request of the iOS road, posted as plain JSON in the form field "rec"
// to the validation endpoint: the platform's identity signature and the username kept on the
// device, fields in this order (reqID first, as in every request message over HTTPS).
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/account/ServerRequesMessage.h"

namespace account {

struct ServerRequestMessageGameCenter : ServerRequesMessage {
  static constexpr uint8_t kReqID = kIdentity;

  std::string publicKeyUrl;
  int64_t timeStamp = 0;    ///< the signature's time stamp (ms since 1970)
  std::string signature;    ///< Base64
  std::string salt;         ///< Base64
  std::string playerId;
  std::string bundleId;
  bool hasAlocalUserName = false;
  std::string localUsername;  ///< the stored username decrypted, or empty

  ServerRequestMessageGameCenter() { reqID = kReqID; }

  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    f("reqID", self.reqID);
    f("publicKeyUrl", self.publicKeyUrl);
    f("timeStamp", self.timeStamp);
    f("signature", self.signature);
    f("salt", self.salt);
    f("playerId", self.playerId);
    f("bundleId", self.bundleId);
    f("hasAlocalUserName", self.hasAlocalUserName);
    f("localUsername", self.localUsername);
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record.
  static ServerRequestMessageGameCenter fromJson(std::string_view text);

  bool operator==(const ServerRequestMessageGameCenter&) const = default;
};

}  // namespace account
