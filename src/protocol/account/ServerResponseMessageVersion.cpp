#include "account/protocol/ServerResponseMessageVersion.h"

#include "account/protocol/JsonFields.h"

namespace account {

std::string ServerResponseMessageVersion::toJson() const { return json::writeRecord(*this); }

ServerResponseMessageVersion ServerResponseMessageVersion::fromJson(std::string_view text) {
  return json::readRecord<ServerResponseMessageVersion>(text, "ServerResponseMessageVersion");
}

}  // namespace account
