#pragma once
// The base of the request messages posted to the validation endpoint (form field "rec"): which
// request it is, the first field of each.
#include <cstdint>

namespace account {

struct ServerRequesMessage {
  static constexpr uint8_t kReceipt = 0;   ///< ServerRequestMessageIAP: credit a purchase
  static constexpr uint8_t kIdentity = 2;  ///< ServerRequestMessageGameCenter: prove a platform identity

  uint8_t reqID = 0;

  bool operator==(const ServerRequesMessage&) const = default;
};

}  // namespace account
