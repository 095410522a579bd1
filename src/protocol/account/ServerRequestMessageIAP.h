#pragma once
// The receipt validation message, posted as JSON in the form field "rec" to the validation
// endpoint and answered in the same shape. The game sends the player's name, the rubies of the
// pack and the receipt exactly as the store gave it; the server answers whether it credited the
// purchase ("validated"), why not ("error"), to whom and how many rubies. Fields in this order.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/account/ServerRequesMessage.h"

namespace account {

struct ServerRequestMessageIAP : ServerRequesMessage {
  static constexpr uint8_t kReqID = kReceipt;

  std::string username;
  bool validated = false;
  std::string error;
  int32_t amountOfRubies = 0;
  std::string receipt;

  ServerRequestMessageIAP() { reqID = kReqID; }

  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    f("reqID", self.reqID);
    f("username", self.username);
    f("validated", self.validated);
    f("error", self.error);
    f("amountOfRubies", self.amountOfRubies);
    f("receipt", self.receipt);
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record.
  static ServerRequestMessageIAP fromJson(std::string_view text);

  bool operator==(const ServerRequestMessageIAP&) const = default;
};

}  // namespace account
