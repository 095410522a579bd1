#include "account/protocol/ServerRequestMessage.h"

#include "account/protocol/JsonFields.h"

namespace account {

std::string ServerRequestMessage::toJson() const { return json::writeRecord(*this); }

ServerRequestMessage ServerRequestMessage::fromJson(std::string_view text) {
  return json::readRecord<ServerRequestMessage>(text, "ServerRequestMessage");
}

}  // namespace account
